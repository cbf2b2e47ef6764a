// SPDX-License-Identifier: MIT
// The COM ports that are present, as Windows lists them in the registry
// (HKLM\HARDWARE\DEVICEMAP\SERIALCOMM: each port's device and its name),
// with the name Device Manager shows for each ("USB Serial Port (COM3)"),
// from SetupAPI, where it has one.
#pragma once

#include <string>
#include <vector>

namespace linepattern {

struct ComPortInfo {
    std::string name;      // COM3
    std::string device;    // \Device\VCP0
    std::string friendly = {};  // USB Serial Port (COM3), or empty
};

// The registry's ports, in the order of their numbers; names that are
// not COM1 to COM256 after them, by name.
std::vector<ComPortInfo> list_com_ports();

// Orders the ports as list_com_ports gives them.
void sort_com_ports(std::vector<ComPortInfo>& ports);

// The names Device Manager shows for the ports (class Ports), by the
// port's name: { COM3, USB Serial Port (COM3) }.
std::vector<ComPortInfo> device_manager_names();

// The columns of a port's row: PORT, KIND (Device Manager's name, or
// "serial port" where it has none) and DEVICE (its device, as Windows
// writes it), each printable.
std::vector<std::string> com_port_columns(const ComPortInfo& port);

// What the port `name` is, in a few words, from the ports listed:
// Device Manager's name without its "(COMn)" ("USB Serial Port"), or
// "serial port" and its device (\Device\Serial0); "COM port" for a name
// the list lacks. Printable.
std::string com_port_kind(const std::vector<ComPortInfo>& ports, const char* name);

// What --list-ports prints: the heading and a row a port, aligned
// (port_listing.h); nothing where there are none.
std::string com_port_lines(const std::vector<ComPortInfo>& ports);

}  // namespace linepattern
