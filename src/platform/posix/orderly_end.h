// The one way the Linux build ends once the drive cycle has begun: the
// terminal as it was found, the trace completed and closed, then exit.
// Every path leads here: the end of the cycle, the end of input, a signal,
// a failing port or trace.
#pragma once

#include <cstdint>

namespace linepattern {

class Console;
class VcdTrace;

class OrderlyEnd {
public:
    using ExitFunction = void (*)(int status);

    explicit OrderlyEnd(ExitFunction exit_function = nullptr);

    void attach_trace(VcdTrace* trace) { trace_ = trace; }
    void attach_console(Console* console) { console_ = console; }

    // Nanoseconds since the trace began.
    std::uint64_t trace_time(std::uint64_t now_ns) const;

    // Puts everything right and exits with `status`; a failure to
    // complete the trace turns the status into EX_IOERR, with a message.
    [[noreturn]] void finish(int status);

    // One line on stderr, "linepattern: " and the text, then finish.
    [[noreturn]] void fail(int status, const char* format, ...)
        __attribute__((format(printf, 3, 4)));

    // The exit status after a termination signal: 128 + its number.
    [[noreturn]] void finish_after_signal(int number);

private:
    void put_right(int& status);

    ExitFunction exit_function_;
    Console* console_ = nullptr;
    VcdTrace* trace_ = nullptr;
    bool ending_ = false;
};

// "linepattern: " and a formatted message as one line on stderr.
void report(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace linepattern
