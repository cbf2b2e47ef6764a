#include "ports/port_backend.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace linepattern {

void PortBackend::describe_failure(int error, char* line, std::size_t size) const {
    std::snprintf(line, size, "%s: the port failed during the run: %s", name_, std::strerror(error));
}

PortOpening refused(int status, const char* format, ...) {
    PortOpening opening;
    opening.status = status;
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(opening.message, sizeof opening.message, format, arguments);
    va_end(arguments);
    return opening;
}

}  // namespace linepattern
