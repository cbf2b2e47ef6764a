// SPDX-License-Identifier: MIT
#include "ports/com/com_port_list.h"

#include <gtest/gtest.h>

namespace linepattern {
namespace {

// Sorts, describes and prints COM ports from hand-written ComPortInfo values and compares the
// exact text that comes out. Sorting works on the list in place, while the other functions return
// the columns of one row, the short kind found by a port's name, and the whole printed list, which
// lines the same columns up. An entry's friendly name may be left out, and another text then takes
// its place.
TEST(ComPortList, OrdersByNumberWithOtherNamesLast) {
    std::vector<ComPortInfo> ports = {
        {"COM10", "\\Device\\VCP1"}, {"CNCA0", "\\Device\\com0com10"}, {"COM2", "\\Device\\Serial1"},
        {"COM3", "\\Device\\VCP0"},  {"COM1", "\\Device\\Serial0"},
    };
    sort_com_ports(ports);
    std::vector<std::string> names;
    for (const ComPortInfo& port : ports) names.push_back(port.name);
    // By number, COM10 comes after COM3; compared as text it would land straight after COM1. CNCA0
    // has no COM number, so it goes last.
    EXPECT_EQ(names, (std::vector<std::string>{"COM1", "COM2", "COM3", "COM10", "CNCA0"}));
}

TEST(ComPortList, ARowIsTheNameTheKindAndTheDeviceAsWindowsWritesThem) {
    EXPECT_EQ(com_port_columns({"COM3", "\\Device\\VCP0"}),
              (std::vector<std::string>{"COM3", "serial port", "\\Device\\VCP0"}));
    // The byte 0x1B becomes the two characters \e and the backslash before it stays single, so two
    // backslashes meet in the expected device.
    EXPECT_EQ(com_port_columns({"COM3\n", "\\Device\\\x1b"}),
              (std::vector<std::string>{"COM3\\n", "serial port", "\\Device\\\\e"}))
        << "control characters escaped, the backslashes as they are";
    // Device Manager's name where it has one.
    EXPECT_EQ(com_port_columns({"COM3", "\\Device\\VCP0", "USB Serial Port (COM3)"}),
              (std::vector<std::string>{"COM3", "USB Serial Port (COM3)", "\\Device\\VCP0"}));
}

// What the status line says a COM port is: Device Manager's name
// without the port's own in brackets, else the device, as Windows knows it.
TEST(ComPortList, APortsKindIsWhatWindowsKnowsOfIt) {
    const std::vector<ComPortInfo> ports = {
        {"COM1", "\\Device\\Serial0"},
        {"COM3", "\\Device\\VCP0", "USB Serial Port (COM3)"},
        {"COM4", "\\Device\\VCP1", "Prolific USB-to-Serial Comm Port"},
        {"COM5", ""},
    };
    const struct {
        const char* name;
        const char* kind;
    } cases[] = {
        {"COM1", "serial port \\Device\\Serial0"},
        {"com1", "serial port \\Device\\Serial0"},  // any case, as Windows takes it
        {"COM3", "USB Serial Port"},
        {"COM4", "Prolific USB-to-Serial Comm Port"},
        {"COM5", "serial port"},
        {"COM9", "COM port"},  // not listed
        {"sim", "COM port"},
    };
    for (const auto& c : cases) EXPECT_EQ(com_port_kind(ports, c.name), c.kind) << c.name;
}

TEST(ComPortList, TheListIsAHeadingAndARowAPortAligned) {
    // The middle column is 22 characters wide, the length of USB Serial Port (COM3), so the 11 of
    // serial port are followed by 11 spaces of padding and the 2 between columns.
    EXPECT_EQ(com_port_lines({{"COM1", "\\Device\\Serial0"}, {"COM3", "\\Device\\VCP0", "USB Serial Port (COM3)"}}),
              "PORT  KIND                    DEVICE\n"
              "COM1  serial port             \\Device\\Serial0\n"
              "COM3  USB Serial Port (COM3)  \\Device\\VCP0\n");
    EXPECT_EQ(com_port_lines({}), "") << "no ports, no lines";
}

}  // namespace
}  // namespace linepattern
