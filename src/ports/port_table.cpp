// SPDX-License-Identifier: MIT
#include "ports/port_table.h"

#include <cstring>
#include <memory>
#include <utility>

#include "ports/sim/sim_port.h"
#include "ports/system_ports.h"
#include "ports/trace/tracing_port.h"

namespace linepattern {

namespace {

// A name of the table as the system matches it: exactly, or in any case
// of its ASCII letters.
bool same_name(const char* known, const char* name) {
    if (!system_ports.names_in_any_case) return std::strcmp(known, name) == 0;
    // Folds A to Z by hand, so the result does not depend on the locale and other bytes must match
    // exactly.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (; *known != '\0'; ++known, ++name) {
        // A `name` that ends early differs here, its terminator against a letter, so the loop
        // never reads past it.
        if (lower(*known) != lower(*name)) return false;
    }
    // Rejects a longer name that merely begins with the known one, such as "simx" for "sim".
    return *name == '\0';
}

// The simulated port, bare or with a loopback plug on it.
bool is_plugged_sim(const char* name) { return same_name("sim:loopback", name); }
bool is_sim(const char* name) { return same_name("sim", name) || is_plugged_sim(name); }

// The result points into the system's own table, so nobody frees it; null means the name belongs
// to no named port.
const NamedPort* named_port(const char* name) {
    for (std::size_t i = 0; i < system_ports.named_count; ++i) {
        if (same_name(system_ports.named[i].name, name)) return &system_ports.named[i];
    }
    return nullptr;
}

// Sim is tried first, then the named ports, and whatever is left goes to the system's open_other.
// Only a named port receives `give_up_rights`; the other two are opened without it.
PortOpening open_backend(const char* name, GiveUpRights give_up_rights) {
    if (is_sim(name)) {
        PortOpening opening;
        const bool plugged = is_plugged_sim(name);
        opening.port = std::make_unique<SimPort>(plugged);
        opening.port->set_kind(plugged ? "simulated port, loopback plug" : "simulated port");
        return opening;
    }
    if (const NamedPort* port = named_port(name)) return port->open(give_up_rights);
    return system_ports.open_other(name);
}

}  // namespace

std::string port_taken_as(const char* name) {
    if (is_sim(name) || named_port(name) != nullptr || system_ports.taken_as == nullptr) return name;
    return system_ports.taken_as(name);
}

bool needs_rights_to_open(const char* name) {
    const NamedPort* port = named_port(name);
    return port != nullptr && port->needs_rights;
}

const char* device_path_of(const char* name) {
    if (is_sim(name) || named_port(name) != nullptr || !system_ports.other_is_a_path) return nullptr;
    return name;
}

PortOpening open_port(const char* name, const char* trace_path, GiveUpRights give_up_rights) {
    PortOpening opening = open_backend(name, give_up_rights);
    if (!opening.port) return opening;
    // Only the pointer is kept, so the caller's `name` must outlive the port.
    opening.port->set_name(name);
    if (trace_path == nullptr) return opening;
    // The trace is created after the port's opening, by which time the io port has already given
    // up its rights.
    PortOpening traced = open_traced(std::move(opening.port), trace_path);
    // Moving the port out left the notice behind in `opening`; it is carried over so that tracing
    // does not hide it.
    if (traced.port) traced.notice = opening.notice;
    return traced;
}

}  // namespace linepattern
