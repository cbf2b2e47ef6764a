// The one table that knows every port of the Linux build, and the trace
// that can wrap any of them.
#pragma once

#include "ports/port_backend.h"

namespace linepattern {

// sim, io, or the path of a serial device; traced to `trace_path` when
// that is not null. The port keeps `name` for its messages.
PortOpening open_port(const char* name, const char* trace_path = nullptr);

}  // namespace linepattern
