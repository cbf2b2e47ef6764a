// SPDX-License-Identifier: MIT
#include "ports/port_backend.h"

#include <sysexits.h>

#include <cstdarg>
#include <utility>

#include "util/printable.h"

namespace linepattern {

// A status of 0 would read as success: a failure always fails.
PortResult PortResult::failure(int status, std::string message) {
    PortResult result;
    result.status_ = status != 0 ? status : EX_SOFTWARE;
    result.message_ = std::move(message);
    return result;
}

// Built through failure(), so a status of 0 turns into EX_SOFTWARE here too, and a removal always
// counts as failed.
PortResult PortResult::removal(int status, std::string message) {
    PortResult result = failure(status, std::move(message));
    result.went_away_ = true;
    return result;
}

PortResult port_failure(int status, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    // Formatting uses up the argument list, so it happens once, between va_start and va_end; the
    // result holds its own text afterwards.
    PortResult result = PortResult::failure(status, vformatted(format, arguments));
    va_end(arguments);
    return result;
}

PortResult port_removal(int status, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    PortResult result = PortResult::removal(status, vformatted(format, arguments));
    va_end(arguments);
    return result;
}

PortResult PortBackend::run_failure(const char* reason) const {
    // The name is made printable before it enters the one-line message, and the text behind
    // c_str() lasts until the message is formatted.
    return port_failure(EX_IOERR, "%s: the port failed during the run: %s", printable(name_).c_str(), reason);
}

PortOpening refused(int status, const char* format, ...) {
    // `port` stays empty, which is how open_port() tells a refusal from an opened port.
    PortOpening opening;
    opening.status = status;
    va_list arguments;
    va_start(arguments, format);
    opening.message = vformatted(format, arguments);
    va_end(arguments);
    return opening;
}

}  // namespace linepattern
