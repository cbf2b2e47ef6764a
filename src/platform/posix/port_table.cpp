#include "platform/posix/port_table.h"

#include <sysexits.h>

#include <cstdio>
#include <cstring>

#include "platform/sim/sim_port.h"

namespace linepattern {

namespace {

struct PortKind {
    const char* name;
    std::unique_ptr<PortBackend> (*open)();
};

std::unique_ptr<PortBackend> open_sim() { return std::make_unique<SimPort>(); }

const PortKind port_kinds[] = {
    {"sim", open_sim},
};

}  // namespace

PortOpening open_port(const char* name) {
    PortOpening opening;
    for (const PortKind& kind : port_kinds) {
        if (std::strcmp(kind.name, name) == 0) {
            opening.port = kind.open();
            return opening;
        }
    }
    opening.status = EX_UNAVAILABLE;
    std::snprintf(opening.message, sizeof opening.message,
                  "%s: serial devices are not supported yet; use --port sim", name);
    return opening;
}

}  // namespace linepattern
