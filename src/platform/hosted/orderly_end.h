// SPDX-License-Identifier: MIT
// The one way a hosted build ends once the drive cycle has begun: the
// terminal or console as it was found, the trace completed and closed, then exit.
// Every path leads here: the end of the cycle, the end of input, a signal,
// a failing port or trace. The port finishes itself (a trace marks its
// end and closes); the orderly end only asks it to.
#pragma once

#include <string>

#include "platform/hosted/end_cause.h"

namespace linepattern {

class PortBackend;
class PortResult;
class ServiceNotices;
class StatusLine;

// What the platform changed of its terminal or console, to be put back.
class ConsoleState {
public:
    virtual void restore() = 0;

protected:
    ~ConsoleState() = default;
};

// What a run writes to its port as it ends, before the status line's
// last line and the port's finish: the line check leaves its outputs low
// and the break released, however it ends. A run of the cycle has none.
class ClosingWrites {
public:
    // Writes that must not end the program again: a failure is left
    // unsaid, as the end is under way.
    virtual void write_closing() = 0;

protected:
    ~ClosingWrites() = default;
};

class OrderlyEnd {
public:
    using ExitFunction = void (*)(int status);

    explicit OrderlyEnd(ExitFunction exit_function = nullptr);

    void attach_port(PortBackend* port) { port_ = port; }
    void attach_console(ConsoleState* console) { console_ = console; }
    // The status line's last line comes first at the end, before any
    // message of it.
    void attach_status(StatusLine* status) { status_ = status; }
    // Made at every end but a failure of the port itself, which would
    // fail them again.
    void attach_closing_writes(ClosingWrites* writes) { closing_ = writes; }
    // The service manager hears that the run is stopping, on every way
    // out, before the port is put right.
    void attach_notices(ServiceNotices* notices) { notices_ = notices; }

    // Why the run ends, as whoever decides it knows it: the last one
    // noted is what the status line's last line names.
    void note_cause(const EndCause& cause) { cause_ = cause; }
    const EndCause& cause() const { return cause_; }

    // Puts everything right and exits with `status`; a port that cannot
    // finish (a trace that cannot be completed) turns the status into
    // EX_IOERR, with a message.
    [[noreturn]] void finish(int status);

    // The status line's last line, now, for an end that has more to say
    // after it (the line check's results on standard output); finish then
    // writes it no more.
    void write_last_status_line();

    // One line on stderr, "linepattern: " and the text, then finish; the
    // cause noted is a failure.
    [[noreturn]] void fail(int status, const char* format, ...)
        __attribute__((format(printf, 3, 4)));

    // The end after a termination signal: everything put right, then the
    // death by the signal where the system has one (die_by_signal), or
    // else the exit status 128 + its number. The cause noted is the
    // signal, by its name (signal_name).
    [[noreturn]] void finish_after_signal(int number);

    // A failure of the port (its write_port, idle or gone): its one-line
    // message, and the status it ends the program with. The cause noted
    // is the port's going away where the failure says so.
    [[noreturn]] void port_failed(const PortResult& failure);

private:
    // The closing writes, once, unless the port failed.
    void make_closing_writes();
    // The console and the port put right, and what is left of standard
    // output flushed; a failure turns a status of 0 into EX_IOERR.
    void put_right(int& status);
    // The status line's last line, then the message as one line, then
    // finish.
    [[noreturn]] void end_with_message(int status, const std::string& message);

    ExitFunction exit_function_;
    ConsoleState* console_ = nullptr;
    PortBackend* port_ = nullptr;
    StatusLine* status_ = nullptr;
    ClosingWrites* closing_ = nullptr;
    ServiceNotices* notices_ = nullptr;
    bool ending_ = false;
    EndCause cause_;
};

// "linepattern: " and a formatted message as one line on stderr.
void report(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Writes `text` to standard output and flushes it: 0, or EX_IOERR with a
// message, as a full disk or a closed pipe must not pass for success.
int print(const char* text);

}  // namespace linepattern
