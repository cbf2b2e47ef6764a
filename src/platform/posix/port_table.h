// The one table that knows every port of the Linux build.
#pragma once

#include "platform/port/port_opening.h"

namespace linepattern {

// sim, io, or the path of a serial device.
PortOpening open_port(const char* name);

}  // namespace linepattern
