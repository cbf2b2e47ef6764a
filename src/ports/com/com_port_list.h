// SPDX-License-Identifier: MIT
// The COM ports that are present, as Windows lists them in the registry
// (HKLM\HARDWARE\DEVICEMAP\SERIALCOMM: each port's device and its name).
#pragma once

#include <string>
#include <vector>

namespace linepattern {

struct ComPortInfo {
    std::string name;    // COM3
    std::string device;  // \Device\VCP0
};

// The registry's ports, in the order of their numbers; names that are
// not COM1 to COM256 after them, by name.
std::vector<ComPortInfo> list_com_ports();

// Orders the ports as list_com_ports gives them.
void sort_com_ports(std::vector<ComPortInfo>& ports);

// One line a port: its name and its device, each printable.
std::string com_port_line(const ComPortInfo& port);

}  // namespace linepattern
