// The one table that knows every port of the Linux build, and the trace
// that can wrap any of them.
#pragma once

#include "ports/port_backend.h"

namespace linepattern {

// sim, io, or the path of a serial device; traced to `trace_path` when
// that is not null. The port keeps `name` for its messages.
PortOpening open_port(const char* name, const char* trace_path = nullptr);

// Whether the port needs rights beyond the user's to be opened, and gives
// them up itself once open (io: ioperm). Every other port is opened, and
// its trace created, with the user's own rights.
bool needs_rights_to_open(const char* name);

}  // namespace linepattern
