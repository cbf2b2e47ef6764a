// SPDX-License-Identifier: MIT
// The serial ports that are present, from sysfs, as the well-known port
// listers find them: every tty with a device behind it, less the 8250
// driver's placeholders (port numbers with no UART, type 0).
#pragma once

#include <string>
#include <vector>

namespace linepattern {

struct SerialPortInfo {
    std::string path;    // /dev/ttyUSB0
    std::string driver;  // ftdi_sio, serial8250, cdc_acm, ...
    int uart_type = 0;   // the serial core's type of its UART (4: 16550A), 0: none given
    // For a USB adapter: what its USB device says of itself.
    std::string usb_id;  // vendor:product, 0403:6001
    std::string maker, product, serial;
    std::string by_id;  // its /dev/serial/by-id/ name, if any
    bool console = false;  // the system console is on it: never taken
    // The process whose UUCP lock holds it (cu, minicom, another run), -1
    // for a lock that names none; 0: not locked.
    long locked_by = 0;
};

// The ports, sorted by path. `sys`, `dev`, `proc` and `locks` stand for
// /sys, /dev, /proc and /run/lock, so that a test can lay out a tree of
// its own.
std::vector<SerialPortInfo> list_serial_ports(const std::string& sys = "/sys", const std::string& dev = "/dev",
                                              const std::string& proc = "/proc",
                                              const std::string& locks = "/run/lock");

// What sysfs says of the tty `name` (ttyUSB0): its driver, UART type and
// USB device, without the lock or the console, which the list adds.
// `sys` and `dev` stand for /sys and /dev.
SerialPortInfo serial_port_info(const std::string& name, const std::string& sys = "/sys",
                                const std::string& dev = "/dev");

// The driver of the hardware that the tty device folder `device`
// (/sys/class/tty/ttyS0/device) belongs to, or empty.
std::string serial_driver_of(const std::string& device);

// What a port is, in plain words: the UART the kernel reports ("16550A
// UART (serial8250)"), or a USB adapter with its driver, its vendor and
// product ID, maker, product and serial number ("USB adapter (ftdi_sio)
// 0403:6001 FTDI FT232R USB UART, serial A12345"), each printable.
std::string port_kind(const SerialPortInfo& port);

// The same in a few words, for the status line: "16550A UART",
// "ftdi_sio USB adapter", "serial port".
std::string short_port_kind(const SerialPortInfo& port);

// The columns of a port's row: PORT, KIND, BY-ID (its /dev/serial/by-id
// name) and NOTE ("system console", "in use (process N)").
std::vector<std::string> port_columns(const SerialPortInfo& port);

// What --list-ports prints: the heading and a row a port, aligned
// (port_listing.h); nothing where there are none.
std::string port_lines(const std::vector<SerialPortInfo>& ports);

}  // namespace linepattern
