// SPDX-License-Identifier: MIT
// The one table that knows every port of a build, and the trace that can
// wrap any of them: sim (and sim:loopback, with a loopback plug), which every build has, then the system's own
// ports (system_ports.h: on Linux io and serial devices by path, on
// Windows COMn).
#pragma once

#include <cstddef>
#include <string>

#include "ports/port_backend.h"

namespace linepattern {

// How a port that needs rights to be opened gives them up right after
// its opening: the platform's own way (on Linux the rights of a setuid
// install, or root when started through sudo), so that no port knows of
// setuid or sudo. Returns 0, or a sysexits status with a one-line reason
// in `message`.
using GiveUpRights = int (*)(char* message, std::size_t size);

// sim, or a port of the system (on Linux io or the path of a serial
// device, on Windows COMn); traced to `trace_path` when
// that is not null. The port keeps `name` for its messages; one that
// needs rights to be opened gives them up through `give_up_rights`.
PortOpening open_port(const char* name, const char* trace_path, GiveUpRights give_up_rights);

// The name a port is opened by: sim and the system's named ports as
// given, and any other as the system takes it (on Linux a bare device
// name that is no file here, "ttyUSB0" or "pts/3", is its path under
// /dev; on Windows every name as given).
std::string port_taken_as(const char* name);

// Whether the port needs rights beyond the user's to be opened, and gives
// them up itself once open (io: ioperm; none on Windows). Every other port is opened, and
// its trace created, with the user's own rights.
bool needs_rights_to_open(const char* name);

// The file a port name stands for, to be compared with a trace's, or null
// for a port the table knows by its name (sim, io, COMn).
const char* device_path_of(const char* name);

}  // namespace linepattern
