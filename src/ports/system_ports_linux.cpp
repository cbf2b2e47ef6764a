// SPDX-License-Identifier: MIT
// The Linux build's ports: the UART by port I/O, and any serial device
// by its path.
#include "ports/io/io_port.h"
#include "ports/system_ports.h"
#include "ports/tty/device_name.h"
#include "ports/tty/tty_port.h"

namespace linepattern {

namespace {

PortOpening open_io(GiveUpRights give_up_rights) { return open_io_port(system_io_calls(), give_up_rights); }

PortOpening open_tty(const char* path) { return open_tty_port(path); }

std::string tty_taken_as(const char* name) { return device_path_for(name); }

const NamedPort named_ports[] = {
    {"io", open_io, true},
};

}  // namespace

const SystemPorts system_ports{named_ports, sizeof named_ports / sizeof named_ports[0], open_tty, tty_taken_as, true, false};

}  // namespace linepattern
