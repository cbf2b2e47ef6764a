// SPDX-License-Identifier: MIT
// The Windows build's ports: a COM port by its name. None needs rights
// beyond the user's.
#include "ports/com/com_port.h"
#include "ports/system_ports.h"

namespace linepattern {

namespace {

PortOpening open_com(const char* name) { return open_com_port(name); }

}  // namespace

const SystemPorts system_ports{nullptr, 0, open_com, false, true};

}  // namespace linepattern
