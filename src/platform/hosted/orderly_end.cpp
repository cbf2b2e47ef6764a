// SPDX-License-Identifier: MIT
#include "platform/hosted/orderly_end.h"

#include <errno.h>
#include <sysexits.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/hosted/service_notices.h"
#include "platform/hosted/start_up_steps.h"
#include "platform/hosted/status_line.h"
#include "ports/port_backend.h"
#include "util/printable.h"

namespace linepattern {

namespace {

void vreport(const char* format, va_list arguments) {
    write_standard(stderr, "linepattern: " + vformatted(format, arguments) + "\n");
}

}  // namespace

void report(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    vreport(format, arguments);
    va_end(arguments);
}

// Only standard output's failure becomes the return value; the message about it goes to standard
// error, which may still work.
int print(const char* text) {
    if (const int error = write_standard(stdout, text); error != 0) {
        report("standard output: %s", std::strerror(error));
        return EX_IOERR;
    }
    return 0;
}

OrderlyEnd::OrderlyEnd(ExitFunction exit_function)
    : exit_function_(exit_function != nullptr ? exit_function : std::exit) {}

void OrderlyEnd::make_closing_writes() {
    if (closing_ == nullptr) return;
    ClosingWrites* const writes = closing_;
    // Cleared before the writes are made, so that a second call, as when put_right follows
    // write_last_status_line, finds nothing left to write.
    closing_ = nullptr;
    if (cause_.kind != EndCause::Kind::port_gone && cause_.kind != EndCause::Kind::port_failed) writes->write_closing();
}

void OrderlyEnd::write_last_status_line() {
    make_closing_writes();
    if (status_ != nullptr) status_->at_end(cause_);
}

// Changes `status` only while it is 0: a run ending with 0 whose trace cannot be completed exits
// with EX_IOERR, but a status already set by a failure or signal stays.
void OrderlyEnd::put_right(int& status) {
    // A failure while ending must not loop back into this part.
    if (!ending_) {
        // Set before any step runs, so that an end begun from within one of them skips the rest
        // and goes straight to the flush.
        ending_ = true;
        make_closing_writes();
        if (status_ != nullptr) status_->at_end(cause_);
        if (notices_ != nullptr) notices_->at_end(cause_);
        if (console_ != nullptr) console_->restore();
        if (port_ != nullptr) {
            if (const PortResult finished = port_->finish(); finished.failed()) {
                report("%s", finished.message().c_str());
                if (status == 0) status = EX_IOERR;
            }
        }
    }
    // What is left of standard output, checked as every write is.
    if (std::fflush(stdout) != 0 && status == 0) {
        report("standard output: %s", std::strerror(errno));
        status = EX_IOERR;
    }
}

void OrderlyEnd::finish(int status) {
    put_right(status);
    exit_function_(status);
    std::abort();  // an exit function that returns is a fault of the caller
}

void OrderlyEnd::end_with_message(int status, const std::string& message) {
    // When the end is already under way the status line is left alone, but the message is still
    // written.
    if (!ending_) write_last_status_line();
    write_standard(stderr, "linepattern: " + message + "\n");
    finish(status);
}

void OrderlyEnd::fail(int status, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const std::string message = vformatted(format, arguments);
    va_end(arguments);
    // Noted before end_with_message, because the closing writes and the status line both read the
    // cause.
    cause_ = EndCause{EndCause::Kind::failed};
    end_with_message(status, message);
}

void OrderlyEnd::finish_after_signal(int number) {
    cause_ = EndCause{EndCause::Kind::signal, 0, signal_name(number)};
    // Signal 15 gives 143. As this is never 0, a failure in put_right is reported but cannot
    // replace it.
    int status = 128 + number;
    put_right(status);
    die_by_signal(number);
    // Reached only where die_by_signal returns; the exit status then tells of the signal instead.
    exit_function_(status);
    std::abort();
}

void OrderlyEnd::port_failed(const PortResult& failure) {
    // Either kind makes make_closing_writes drop its writes, since they would go to the port that
    // has just failed.
    cause_ = EndCause{failure.went_away() ? EndCause::Kind::port_gone : EndCause::Kind::port_failed};
    end_with_message(failure.status(), failure.message());
}

}  // namespace linepattern
