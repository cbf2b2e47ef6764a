// The one table that knows every port of the Linux build.
#pragma once

#include <memory>

#include "platform/port/port_backend.h"

namespace linepattern {

struct PortOpening {
    std::unique_ptr<PortBackend> port;
    int status = 0;       // a sysexits.h status when `port` is empty
    char message[256] = {};  // the reason, naming the port
};

PortOpening open_port(const char* name);

}  // namespace linepattern
