/*
 * Carries out the driver's operations on a port, the clock, the keyboard and standard input. Port
 * writes, clock reads, key tests and byte reads check for a caught signal, which is how a signal
 * becomes an orderly end at the next such operation. Errors go to OrderlyEnd::fail, which does not
 * return, so the code after an error check can rely on success.
 */
#include "platform/posix/posix_platform.h"

#include <errno.h>
#include <poll.h>
#include <sysexits.h>
#include <unistd.h>

#include <cstring>

#include "driver/stop_key.h"
#include "platform/posix/console.h"
#include "platform/posix/local_clock.h"
#include "platform/posix/monotonic_clock.h"
#include "platform/posix/orderly_end.h"
#include "platform/posix/signals.h"
#include "platform/posix/vcd_trace.h"

namespace linepattern {

PosixPlatform::PosixPlatform(PortBackend& port, const char* port_name, Console& console,
                             OrderlyEnd& end, VcdTrace* trace, TimeOfDayService clock)
    : port_(port), port_name_(port_name), console_(console), end_(end), trace_(trace), clock_(clock) {}

void PosixPlatform::act_on_signals() {
    // Zero stands for no signal; 15 (SIGTERM) ends the run with status 143.
    if (const int number = caught_signal(); number != 0) end_.finish_after_signal(number);
}

void PosixPlatform::write_port(std::uint16_t port, std::uint8_t value) {
    act_on_signals();
    // Tells the clock that another operation has come between two readings; read_clock itself
    // leaves this call out.
    clock_.interrupted();
    if (const int error = port_.write_port(port, value); error != 0) {
        end_.fail(EX_IOERR, "%s: the port failed during the run: %s", port_name_,
                  std::strerror(error));
    }
    // Reached only after the port has taken the byte, so a write that failed is not recorded.
    if (trace_ == nullptr) return;
    lines_.write(port, value);
    // The device part starts with no bit known, so a port that keeps the default device_outputs
    // leaves it that way.
    WireState state{lines_.levels(), {}};
    port_.device_outputs(state.device);
    if (const int error = trace_->record(end_.trace_time(monotonic_ns()), state); error != 0) {
        end_.fail(EX_IOERR, "trace %s: %s", trace_->path(), std::strerror(error));
    }
}

ClockFields PosixPlatform::read_clock() {
    act_on_signals();
    return clock_.read();
}

bool PosixPlatform::keystroke_waiting() {
    act_on_signals();
    clock_.interrupted();
    int error = 0;
    const bool waiting = keyboard_.keystroke_waiting(error);
    if (error != 0) end_.fail(EX_IOERR, "keyboard: read failed: %s", std::strerror(error));
    return waiting;
}

Keystroke PosixPlatform::take_keystroke() { return keyboard_.take_keystroke(); }

// One byte per call, unbuffered, so that nothing of the input is read
// ahead of the stop test that takes it. A read that fails ends the
// program with a message: carrying on would hide the failure, and ending
// quietly would report it as success.
InputByte PosixPlatform::read_input_byte() {
    clock_.interrupted();
    for (;;) {
        // Checked on every pass, so a signal that breaks the read off with EINTR is acted on
        // before the read is tried again.
        act_on_signals();
        std::uint8_t byte = 0;
        const ssize_t got = read(0, &byte, 1);
        if (got == 1) return InputByte{false, byte};
        if (got == 0) return InputByte{true, 0};
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            // Input in non-blocking mode: wait for the byte, as for any
            // slow device.
            pollfd ready{0, POLLIN, 0};
            // The result of poll is not needed: whether it ends with data, a hang-up or EINTR, the
            // loop checks for signals and lets read decide.
            poll(&ready, 1, -1);
            continue;
        }
        end_.fail(EX_IOERR, "standard input: read failed: %s", std::strerror(errno));
    }
}

std::uint16_t PosixPlatform::device_info(int handle) {
    return handle == 0 ? console_.standard_input_info() : 0;
}

void PosixPlatform::switch_off_break_checking() {
    // Uses the same word that device_info gives for handle 0, so the driver and the console judge
    // redirection alike.
    const bool keyboard = !redirected_by(console_.standard_input_info());
    if (const int error = console_.switch_off_break_checking(keyboard); error != 0) {
        end_.fail(EX_OSERR, "terminal: cannot change its settings: %s", std::strerror(error));
    }
}

void PosixPlatform::end_program(int status) { end_.finish(status); }

}  // namespace linepattern
