// SPDX-License-Identifier: MIT
// The one table that knows every port of the Windows build.
#include <cstring>
#include <memory>
#include <utility>

#include "ports/com/com_port.h"
#include "ports/port_table.h"
#include "ports/sim/sim_port.h"
#include "ports/trace/tracing_port.h"

namespace linepattern {

bool needs_rights_to_open(const char*) { return false; }

// Every port is known by its name: COMn is a device name to a trace.
const char* device_path_of(const char*) { return nullptr; }

// sim, or a COM port by name; none needs rights to be opened.
PortOpening open_port(const char* name, const char* trace_path, GiveUpRights) {
    PortOpening opening;
    if (std::strcmp(name, "sim") == 0) {
        opening.port = std::make_unique<SimPort>();
    } else {
        opening = open_com_port(name);
    }
    if (!opening.port) return opening;
    opening.port->set_name(name);
    if (trace_path == nullptr) return opening;
    return open_traced(std::move(opening.port), trace_path);
}

}  // namespace linepattern
