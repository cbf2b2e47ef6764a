// SPDX-License-Identifier: MIT
#include "ports/port_backend.h"

#include <sysexits.h>

#include <cstdarg>
#include <cstring>

#include "util/printable.h"

namespace linepattern {

std::string PortBackend::describe_failure(int error) const {
    return formatted("%s: the port failed during the run: %s", printable(name_).c_str(),
                     std::strerror(error));
}

int PortBackend::failure_status(int) const { return EX_IOERR; }

PortOpening refused(int status, const char* format, ...) {
    PortOpening opening;
    opening.status = status;
    va_list arguments;
    va_start(arguments, format);
    opening.message = vformatted(format, arguments);
    va_end(arguments);
    return opening;
}

}  // namespace linepattern
