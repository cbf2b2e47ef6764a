/*
 * Brings the run to its end along one path: fail and finish_after_signal both lead to finish,
 * which restores the console, closes the trace, flushes stdout and calls the exit function. The
 * console and trace are held as plain pointers, so once attached they must live until that end.
 */
#include "platform/posix/orderly_end.h"

#include <sysexits.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/posix/console.h"
#include "platform/posix/monotonic_clock.h"
#include "platform/posix/vcd_trace.h"

namespace linepattern {

namespace {

void vreport(const char* format, va_list arguments) {
    // A longer message is cut to 511 characters, as vsnprintf keeps the last byte for the NUL.
    char line[512];
    std::vsnprintf(line, sizeof line, format, arguments);
    std::fprintf(stderr, "linepattern: %s\n", line);
    std::fflush(stderr);
}

}  // namespace

void report(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    vreport(format, arguments);
    va_end(arguments);
}

OrderlyEnd::OrderlyEnd(ExitFunction exit_function)
    : exit_function_(exit_function != nullptr ? exit_function : std::exit) {}

std::uint64_t OrderlyEnd::trace_time(std::uint64_t now_ns) const {
    return trace_ != nullptr ? now_ns - trace_->start_ns() : 0;
}

void OrderlyEnd::put_right(int& status) {
    if (ending_) return;  // a failure while ending must not loop back here
    ending_ = true;
    // The console comes before the trace, so a message about the trace is printed after the
    // terminal has been put back.
    if (console_ != nullptr) console_->restore();
    if (trace_ != nullptr && trace_->is_open()) {
        const int error = trace_->close(trace_time(monotonic_ns()));
        if (error != 0) {
            report("trace %s: %s", trace_->path(), std::strerror(error));
            // An earlier failure keeps its own status: 0 becomes EX_IOERR, but 130 from signal 2
            // stays 130.
            if (status == 0) status = EX_IOERR;
        }
    }
}

void OrderlyEnd::finish(int status) {
    put_right(status);
    std::fflush(stdout);
    exit_function_(status);
    std::abort();  // an exit function that returns is a fault of the caller
}

void OrderlyEnd::fail(int status, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    vreport(format, arguments);
    va_end(arguments);
    finish(status);
}

void OrderlyEnd::finish_after_signal(int number) { finish(128 + number); }

}  // namespace linepattern
