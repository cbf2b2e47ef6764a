/*
 * Reports failures on standard error and ends the process along one path: fail and
 * finish_after_signal both lead to finish, which restores the console, finishes the port, flushes
 * standard output and calls the exit function. The status passes through the clean-up by
 * reference, so a late failure can still change it. A null console or port is skipped.
 */
#include "platform/common/orderly_end.h"

#include <errno.h>
#include <sysexits.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ports/port_backend.h"
#include "ports/printable.h"

namespace linepattern {

namespace {

void vreport(const char* format, va_list arguments) {
    const std::string line = vformatted(format, arguments);
    std::fprintf(stderr, "linepattern: %s\n", line.c_str());
    std::fflush(stderr);
}

}  // namespace

void report(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    vreport(format, arguments);
    va_end(arguments);
}

int print(const char* text) {
    // Flushing at once makes a failed write show here, while the caller can still act on the
    // status.
    if (std::fputs(text, stdout) == EOF || std::fflush(stdout) != 0) {
        report("standard output: %s", std::strerror(errno));
        return EX_IOERR;
    }
    return 0;
}

OrderlyEnd::OrderlyEnd(ExitFunction exit_function)
    : exit_function_(exit_function != nullptr ? exit_function : std::exit) {}

void OrderlyEnd::put_right(int& status) {
    if (ending_) return;  // a failure while ending must not loop back here
    ending_ = true;
    if (console_ != nullptr) console_->restore();
    if (port_ == nullptr) return;
    if (const int error = port_->finish(); error != 0) {
        report("%s", port_->describe_failure(error).c_str());
        // An earlier failure keeps its status: 130 stays 130, while 0 becomes EX_IOERR.
        if (status == 0) status = EX_IOERR;
    }
}

void OrderlyEnd::finish(int status) {
    put_right(status);
    // What is left of standard output, checked as every write is.
    if (std::fflush(stdout) != 0 && status == 0) {
        report("standard output: %s", std::strerror(errno));
        status = EX_IOERR;
    }
    exit_function_(status);
    std::abort();  // an exit function that returns is a fault of the caller
}

void OrderlyEnd::fail(int status, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    // Reported before the clean-up, so the cause precedes any port failure.
    vreport(format, arguments);
    va_end(arguments);
    finish(status);
}

// Signal 2 gives 130, as shells report it.
void OrderlyEnd::finish_after_signal(int number) { finish(128 + number); }

}  // namespace linepattern
