// SPDX-License-Identifier: MIT
#include "ports/com/com_port_list.h"

#include <gtest/gtest.h>

namespace linepattern {
namespace {

TEST(ComPortList, OrdersByNumberWithOtherNamesLast) {
    std::vector<ComPortInfo> ports = {
        {"COM10", "\\Device\\VCP1"}, {"CNCA0", "\\Device\\com0com10"}, {"COM2", "\\Device\\Serial1"},
        {"COM3", "\\Device\\VCP0"},  {"COM1", "\\Device\\Serial0"},
    };
    sort_com_ports(ports);
    std::vector<std::string> names;
    for (const ComPortInfo& port : ports) names.push_back(port.name);
    EXPECT_EQ(names, (std::vector<std::string>{"COM1", "COM2", "COM3", "COM10", "CNCA0"}));
}

TEST(ComPortList, ALineIsTheNameAndTheDeviceAsWindowsWritesThem) {
    EXPECT_EQ(com_port_line({"COM3", "\\Device\\VCP0"}), "COM3  \\Device\\VCP0");
    EXPECT_EQ(com_port_line({"COM3\n", "\\Device\\\x1b"}), "COM3\\n  \\Device\\\\e")
        << "control characters escaped, the backslashes as they are";
    // Device Manager's name where it has one.
    EXPECT_EQ(com_port_line({"COM3", "\\Device\\VCP0", "USB Serial Port (COM3)"}),
              "COM3  \\Device\\VCP0  USB Serial Port (COM3)");
}

TEST(ComPortList, TheListIsALineAPort) {
    EXPECT_EQ(com_port_lines({{"COM1", "\\Device\\Serial0"}, {"COM3", "\\Device\\VCP0", "USB Serial Port (COM3)"}}),
              "COM1  \\Device\\Serial0\nCOM3  \\Device\\VCP0  USB Serial Port (COM3)\n");
    EXPECT_EQ(com_port_lines({}), "") << "no ports, no lines";
}

}  // namespace
}  // namespace linepattern
