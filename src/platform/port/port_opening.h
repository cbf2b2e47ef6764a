#pragma once

#include <memory>

#include "platform/port/port_backend.h"

namespace linepattern {

// A port opened, or why not.
struct PortOpening {
    std::unique_ptr<PortBackend> port;
    int status = 0;          // a sysexits.h status when `port` is empty
    char message[256] = {};  // the reason, in one line, naming the port
};

}  // namespace linepattern
