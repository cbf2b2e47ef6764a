// SPDX-License-Identifier: MIT
// The Windows build's ports: a COM port by its name. None needs rights
// beyond the user's.
#include "ports/com/com_port.h"
#include "ports/com/com_port_list.h"
#include "ports/system_ports.h"

namespace linepattern {

namespace {

// Named as Windows knows it, for the status line.
PortOpening open_com(const char* name) {
    PortOpening opening = open_com_port(name);
    if (opening.port) opening.port->set_kind(com_port_kind(list_com_ports(), name));
    return opening;
}

}  // namespace

const SystemPorts system_ports{nullptr, 0, open_com, nullptr, false, true};

}  // namespace linepattern
