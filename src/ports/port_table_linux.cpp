// SPDX-License-Identifier: MIT
#include "ports/port_table.h"

#include <cstring>
#include <utility>

#include "ports/io/io_port.h"
#include "ports/sim/sim_port.h"
#include "ports/trace/tracing_port.h"
#include "ports/tty/tty_port.h"

namespace linepattern {

namespace {

// One row of the table of named ports. `open` has the same signature for each row, so an opener
// ignores the parameters it has no use for.
struct PortKind {
    const char* name;
    PortOpening (*open)(const char* name, GiveUpRights give_up_rights);
    bool needs_rights;  // to be opened; the port gives them up itself
};

PortOpening open_sim(const char*, GiveUpRights) {
    PortOpening opening;
    opening.port = std::make_unique<SimPort>();
    return opening;
}

// On a machine without port I/O system_io_calls() is null, which open_io_port() turns into a
// refusal.
PortOpening open_io(const char*, GiveUpRights give_up_rights) {
    return open_io_port(system_io_calls(), give_up_rights);
}

PortOpening open_tty(const char* path) { return open_tty_port(path); }

// The named ports; any other name is the path of a serial device.
const PortKind port_kinds[] = {
    {"sim", open_sim, false},
    {"io", open_io, true},
};

PortOpening open_backend(const char* name, GiveUpRights give_up_rights) {
    // Names match exactly, case included: "io" finds its row, while "IO" or "/dev/ttyS0" falls
    // through and is opened as a device path.
    for (const PortKind& kind : port_kinds) {
        if (std::strcmp(kind.name, name) == 0) return kind.open(name, give_up_rights);
    }
    return open_tty(name);
}

}  // namespace

bool needs_rights_to_open(const char* name) {
    for (const PortKind& kind : port_kinds) {
        if (std::strcmp(kind.name, name) == 0) return kind.needs_rights;
    }
    // A device path is opened with the user's own rights.
    return false;
}

const char* device_path_of(const char* name) {
    for (const PortKind& kind : port_kinds) {
        if (std::strcmp(kind.name, name) == 0) return nullptr;
    }
    // Returns the caller's own pointer, not a copy, so it is valid only as long as `name` is.
    return name;
}

PortOpening open_port(const char* name, const char* trace_path, GiveUpRights give_up_rights) {
    PortOpening opening = open_backend(name, give_up_rights);
    // A refused opening goes back untouched, with its status and message, before any trace file is
    // created.
    if (!opening.port) return opening;
    opening.port->set_name(name);
    if (trace_path == nullptr) return opening;
    return open_traced(std::move(opening.port), trace_path);
}

}  // namespace linepattern
