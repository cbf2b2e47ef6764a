// SPDX-License-Identifier: MIT
// The ports of one system, as the one port table (port_table.cpp) looks
// them up: those known by a name of their own, and the port any other
// name opens. Each system defines the list in its own file
// (system_ports_linux.cpp, system_ports_windows.cpp), and the build
// links the one it is for.
#pragma once

#include <cstddef>
#include <string>

#include "ports/port_table.h"

namespace linepattern {

struct NamedPort {
    const char* name;
    PortOpening (*open)(GiveUpRights give_up_rights);
    bool needs_rights;  // to be opened; the port gives them up itself
};

struct SystemPorts {
    const NamedPort* named;
    std::size_t named_count;
    // Any other name: on Linux a serial device's path, on Windows COMn.
    PortOpening (*open_other)(const char* name);
    // The name any other name is opened by (on Linux a bare device name
    // becomes its path under /dev); null where every name is as given.
    std::string (*taken_as)(const char* name);
    // Whether any other name is the path of a file, to be compared with
    // a trace's (on Windows COMn is a device name, refused as a trace).
    bool other_is_a_path;
    // Whether sim and the named ports are known in any case (SIM): on
    // Windows, whose device names are; not on Linux, where SIM may be a
    // file's path.
    bool names_in_any_case;
};

extern const SystemPorts system_ports;

}  // namespace linepattern
