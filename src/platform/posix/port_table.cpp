#include "platform/posix/port_table.h"

#include <cstring>

#include "platform/io/io_port.h"
#include "platform/sim/sim_port.h"
#include "platform/tty/tty_port.h"

namespace linepattern {

namespace {

struct PortKind {
    const char* name;
    PortOpening (*open)();
};

PortOpening open_sim() {
    PortOpening opening;
    opening.port = std::make_unique<SimPort>();
    return opening;
}

PortOpening open_io() { return open_io_port(); }

// The named ports; any other name is the path of a serial device.
const PortKind port_kinds[] = {
    {"sim", open_sim},
    {"io", open_io},
};

}  // namespace

PortOpening open_port(const char* name) {
    for (const PortKind& kind : port_kinds) {
        if (std::strcmp(kind.name, name) == 0) return kind.open();
    }
    return open_tty_port(name);
}

}  // namespace linepattern
