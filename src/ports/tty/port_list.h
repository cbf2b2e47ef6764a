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

// The driver of the hardware that the tty device folder `device`
// (/sys/class/tty/ttyS0/device) belongs to, or empty.
std::string serial_driver_of(const std::string& device);

// One line a port: the path, the driver, and for a USB adapter its ID,
// maker, product, serial number and by-id name, each printable; and
// "system console" where the console is on it, and "in use (process N)"
// where a lock holds it.
std::string port_line(const SerialPortInfo& port);

// What --list-ports prints: the line of each of `ports`, each ending in a
// newline; nothing where there are none.
std::string port_lines(const std::vector<SerialPortInfo>& ports);

}  // namespace linepattern
