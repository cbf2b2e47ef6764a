// SPDX-License-Identifier: MIT
#include "ports/tty/port_list.h"

#include <gtest/gtest.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "ports/tty/system_console.h"
#include "support/process.h"

namespace linepattern {
namespace {

namespace fs = std::filesystem;

void write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text << "\n";
}

void link(const fs::path& from, const fs::path& to) {
    fs::create_directories(from.parent_path());
    fs::create_directory_symlink(to, from);
}

// A sysfs and a /dev as a machine with COM1, a placeholder ttyS3, a
// virtual terminal and an FTDI adapter lays them out (kernel 6.1).
class FakeMachine : public ::testing::Test {
protected:
    void SetUp() override {
        const fs::path sys = folder_.path("sys"), dev = folder_.path("dev");
        const fs::path devices = sys / "devices";
        // COM1: a UART the 8250 driver found on the PNP bus.
        const fs::path com1 = devices / "pnp0" / "00:00";
        link(com1 / "driver", sys / "bus" / "pnp" / "drivers" / "serial");
        fs::create_directories(sys / "bus" / "pnp" / "drivers" / "serial");
        fs::create_directories(com1 / "tty" / "ttyS0");
        link(com1 / "tty" / "ttyS0" / "device", com1);
        write(com1 / "tty" / "ttyS0" / "type", "4");
        write(com1 / "tty" / "ttyS0" / "dev", "4:64");
        // ttyS3: a port number with no UART behind it.
        const fs::path placeholder = devices / "platform" / "serial8250";
        fs::create_directories(placeholder / "tty" / "ttyS3");
        link(placeholder / "tty" / "ttyS3" / "device", placeholder);
        write(placeholder / "tty" / "ttyS3" / "type", "0");
        // tty1: a virtual terminal, nothing behind it.
        fs::create_directories(devices / "virtual" / "tty" / "tty1");
        // An FTDI adapter: the USB device, its interface, the port.
        const fs::path usb = devices / "pci0000:00" / "0000:00:04.0" / "usb1" / "1-1";
        write(usb / "idVendor", "0403");
        write(usb / "idProduct", "6001");
        write(usb / "manufacturer", "FTDI");
        write(usb / "product", "FT232R USB UART");
        write(usb / "serial", "A12345");
        const fs::path serial_port = usb / "1-1:1.0" / "ttyUSB0";
        fs::create_directories(sys / "bus" / "usb-serial" / "drivers" / "ftdi_sio");
        link(serial_port / "driver", sys / "bus" / "usb-serial" / "drivers" / "ftdi_sio");
        fs::create_directories(serial_port / "tty" / "ttyUSB0");
        link(serial_port / "tty" / "ttyUSB0" / "device", serial_port);
        write(serial_port / "tty" / "ttyUSB0" / "dev", "188:0");

        const fs::path classes = sys / "class" / "tty";
        link(classes / "ttyS0", com1 / "tty" / "ttyS0");
        link(classes / "ttyS3", placeholder / "tty" / "ttyS3");
        link(classes / "tty1", devices / "virtual" / "tty" / "tty1");
        link(classes / "ttyUSB0", serial_port / "tty" / "ttyUSB0");
        fs::create_directories(dev / "serial" / "by-id");
        fs::create_symlink("../../ttyUSB0", dev / "serial" / "by-id" / "usb-FTDI_FT232R_USB_UART_A12345-if00-port0");
    }
    testing::TemporaryFolder folder_;
};

// A server's console on its first UART (console=ttyS0): marked, so that
// nobody names it as the port.
TEST_F(FakeMachine, MarksThePortTheSystemConsoleIsOn) {
    write(folder_.path("proc/consoles"), "tty0                 -WU (E  p  )    4:7\nttyS0                -W- (EC p a)    4:64");
    const auto ports = list_serial_ports(folder_.path("sys"), folder_.path("dev"), folder_.path("proc"));
    ASSERT_EQ(ports.size(), 2u);
    EXPECT_EQ(port_columns(ports[0]),
              (std::vector<std::string>{folder_.path("dev/ttyS0"), "16550A UART (serial)", "", "system console"}));
    EXPECT_FALSE(ports[1].console) << "the adapter is not";
}

// A port another program holds by its UUCP lock (cu, minicom): marked
// with the process; a stale lock marks nothing.
TEST_F(FakeMachine, MarksAPortThatALockHolds) {
    write(folder_.path("lock/LCK..ttyUSB0"), std::to_string(getppid()));
    write(folder_.path("lock/LCK..ttyS0"), "999999999");  // no such process
    const auto ports =
        list_serial_ports(folder_.path("sys"), folder_.path("dev"), folder_.path("proc"), folder_.path("lock"));
    ASSERT_EQ(ports.size(), 2u);
    EXPECT_EQ(port_columns(ports[0]).back(), "") << "a stale lock marks nothing";
    EXPECT_EQ(port_columns(ports[1]).back(), "in use (process " + std::to_string(getppid()) + ")");
}

// The kind in plain words: the UART the kernel reports by its type, or
// the driver where there is no type; a USB adapter with what it says of
// itself, whatever of that it says.
TEST(PortKind, SaysWhatThePortIsInPlainWords) {
    const struct {
        SerialPortInfo port;
        const char* kind;
    } cases[] = {
        {{"/dev/ttyS0", "serial8250", 4}, "16550A UART (serial8250)"},
        {{"/dev/ttyS1", "serial8250", 1}, "8250 UART (serial8250)"},
        {{"/dev/ttyS2", "exar_serial", 99}, "type 99 UART (exar_serial)"},
        {{"/dev/ttyAMA0", "uart-pl011"}, "serial port (uart-pl011)"},
        {{"/dev/ttyX0", ""}, "serial port"},
        {{"/dev/ttyACM0", "cdc_acm", 0, "2341:0043", "Arduino (www.arduino.cc)", "", ""},
         "USB adapter (cdc_acm) 2341:0043 Arduino (www.arduino.cc)"},
        {{"/dev/ttyUSB1", "ch341-uart", 0, "1a86:7523", "", "USB Serial", "\x1b"},
         "USB adapter (ch341-uart) 1a86:7523 USB Serial, serial \\e"},
    };
    for (const auto& c : cases) EXPECT_EQ(port_kind(c.port), c.kind) << c.port.path;
}

// The same in a few words, for the status line's first line.
TEST(PortKind, InAFewWordsForTheStatusLine) {
    const struct {
        SerialPortInfo port;
        const char* kind;
    } cases[] = {
        {{"/dev/ttyS0", "serial8250", 4}, "16550A UART"},
        {{"/dev/ttyS2", "exar_serial", 99}, "type 99 UART"},
        {{"/dev/ttyAMA0", "uart-pl011"}, "uart-pl011 serial port"},
        {{"/dev/ttyX0", ""}, "serial port"},
        {{"/dev/ttyUSB0", "ftdi_sio", 0, "0403:6001", "FTDI", "FT232R USB UART", "A12345"}, "ftdi_sio USB adapter"},
        {{"/dev/ttyUSB1", "", 0, "1a86:7523"}, "USB adapter"},
        {{"/dev/ttyUSB2", "ch\x1b", 0, "1a86:7523"}, "ch\\e USB adapter"},
    };
    for (const auto& c : cases) EXPECT_EQ(short_port_kind(c.port), c.kind) << c.port.path;
}

// One port's facts from sysfs, as the list finds them and the opening
// names the port by.
TEST_F(FakeMachine, OnePortsFactsAreThoseTheListHas) {
    const SerialPortInfo com1 = serial_port_info("ttyS0", folder_.path("sys"), folder_.path("dev"));
    EXPECT_EQ(short_port_kind(com1), "16550A UART");
    const SerialPortInfo adapter = serial_port_info("ttyUSB0", folder_.path("sys"), folder_.path("dev"));
    EXPECT_EQ(short_port_kind(adapter), "ftdi_sio USB adapter");
    EXPECT_EQ(port_columns(adapter),
              port_columns(list_serial_ports(folder_.path("sys"), folder_.path("dev"), folder_.path("proc"))[1]));
}

TEST(SystemConsole, ItsDevicesAreDevConsoleAndThoseProcConsolesLists) {
    const struct {
        std::string text;
        std::vector<dev_t> devices;
    } cases[] = {
        {"", {makedev(5, 1)}},
        {"ttyS0                -W- (EC p a)    4:64\n", {makedev(5, 1), makedev(4, 64)}},
        {"tty0 -WU (EC p  )    4:7\nttyS1 -W- (E  p a)    4:65\n", {makedev(5, 1), makedev(4, 7), makedev(4, 65)}},
        {"netcon0              -W- (E     )\n", {makedev(5, 1)}},  // a console with no device
        {"ttyS0 -W- (EC p a) 4:64x\n", {makedev(5, 1)}},
    };
    for (const auto& c : cases) EXPECT_EQ(console_devices_of(c.text), c.devices) << c.text;
}

// A device number as the kernel writes it, and nothing else.
TEST(SystemConsole, ADeviceNumberIsMajorColonMinorAndNothingElse) {
    const struct {
        const char* text;
        bool read;
        dev_t device;
    } cases[] = {
        {"4:64", true, makedev(4, 64)},        {"188:0\n", true, makedev(188, 0)},
        {" 4:7", true, makedev(4, 7)},         {"259:1048575", true, makedev(259, 1048575)},
        {"4:", false, 0},                      {":64", false, 0},
        {"4-64", false, 0},                    {"4:64x", false, 0},
        {"-4:64", false, 0},                   {"4:64:1", false, 0},
        {"", false, 0},                        {"1234567890:1", false, 0},
    };
    for (const auto& c : cases) {
        dev_t device = 0;
        EXPECT_EQ(device_number_of(c.text, device), c.read) << c.text;
        if (c.read) {
            EXPECT_EQ(device, c.device) << c.text;
        }
    }
}

TEST_F(FakeMachine, ListsThePortsThereAreWithWhatTheySayOfThemselves) {
    // No /proc/consoles in the fake machine: no console on any port.
    const auto ports = list_serial_ports(folder_.path("sys"), folder_.path("dev"), folder_.path("proc"));
    ASSERT_EQ(ports.size(), 2u) << "no placeholder, no virtual terminal";
    EXPECT_EQ(port_columns(ports[0]),
              (std::vector<std::string>{folder_.path("dev/ttyS0"), "16550A UART (serial)", "", ""}));
    const std::string by_id = folder_.path("dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A12345-if00-port0");
    EXPECT_EQ(port_columns(ports[1]),
              (std::vector<std::string>{folder_.path("dev/ttyUSB0"),
                                        "USB adapter (ftdi_sio) 0403:6001 FTDI FT232R USB UART, serial A12345", by_id,
                                        ""}));
    // A heading, then a line a port, aligned.
    const std::string kind_width(std::string("USB adapter (ftdi_sio) 0403:6001 FTDI FT232R USB UART, serial A12345").size(), ' ');
    const std::string path_width(folder_.path("dev/ttyUSB0").size(), ' ');
    EXPECT_EQ(port_lines(ports),
              "PORT" + path_width.substr(4) + "  KIND" + kind_width.substr(4) + "  BY-ID" + std::string(by_id.size() - 5, ' ') +
                  "  NOTE\n" + folder_.path("dev/ttyS0") + "    16550A UART (serial)\n" + folder_.path("dev/ttyUSB0") +
                  "  USB adapter (ftdi_sio) 0403:6001 FTDI FT232R USB UART, serial A12345  " + by_id + "\n");
    EXPECT_EQ(port_lines({}), "") << "no ports, no lines";
}

}  // namespace
}  // namespace linepattern
