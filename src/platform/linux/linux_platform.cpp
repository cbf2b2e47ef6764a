#include "platform/linux/linux_platform.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <sysexits.h>
#include <unistd.h>

#include <cstring>

#include "driver/stop_key.h"
#include "platform/linux/terminal/console.h"
#include "platform/linux/local_clock.h"
#include "platform/common/orderly_end.h"
#include "platform/linux/signals.h"

namespace linepattern {

LinuxPlatform::LinuxPlatform(PortBackend& port, Console& console, OrderlyEnd& end,
                             TimeOfDayService clock)
    : port_(port), console_(console), end_(end), clock_(clock) {}

// One load when nothing came in, as it runs before every port write.
void LinuxPlatform::act_on_signals() {
    if (!take_signal_noted()) return;
    if (const int number = caught_signal(); number != 0) end_.finish_after_signal(number);
    if (const int stop = take_stop_signal(); stop != 0) {
        console_.give_back();
        stop_as(stop);  // until continued; the continue is noted
    }
    if (take_continued()) {
        // EINTR: stopped again on the way (SIGTTOU in the background);
        // that stop is noted and acted on at the next operation.
        console_.take_again();
    }
    // A termination signal may have come while the process was stopped.
    if (const int number = caught_signal(); number != 0) end_.finish_after_signal(number);
}

void LinuxPlatform::write_port(std::uint16_t port, std::uint8_t value) {
    act_on_signals();
    clock_.interrupted();
    if (const int error = port_.write_port(port, value); error != 0) {
        end_.fail(port_.failure_status(error), "%s", port_.describe_failure(error).c_str());
    }
}

// A port that can go away (a USB adapter) is looked at while the program
// waits, in the pauses and for redirected input, so that its removal ends
// the run at once instead of at the next write.
void LinuxPlatform::check_port_present() {
    const int watched = port_.watch_descriptor();
    if (watched < 0) return;
    pollfd port{watched, 0, 0};
    if (poll(&port, 1, 0) > 0) port_gone();
}

void LinuxPlatform::port_gone() {
    end_.fail(port_.failure_status(ENODEV), "%s", port_.describe_failure(ENODEV).c_str());
}

ClockFields LinuxPlatform::read_clock() {
    act_on_signals();
    check_port_present();
    return clock_.read();
}

bool LinuxPlatform::keystroke_waiting() {
    act_on_signals();
    clock_.interrupted();
    int error = 0;
    const bool waiting = keyboard_.keystroke_waiting(error);
    if (error != 0) end_.fail(EX_IOERR, "keyboard: read failed: %s", std::strerror(error));
    // The terminal hung up without a SIGHUP reaching the program (its
    // session leader ignored it): the end a SIGHUP would have made.
    if (!waiting && keyboard_.hung_up()) end_.finish_after_signal(SIGHUP);
    return waiting;
}

Keystroke LinuxPlatform::take_keystroke() { return keyboard_.take_keystroke(); }

// One byte per call, unbuffered, so that nothing of the input is read
// ahead of the stop test that takes it. A read that fails ends the
// program with a message: carrying on would hide the failure, and ending
// quietly would report it as success.
InputByte LinuxPlatform::read_input_byte() {
    clock_.interrupted();
    for (;;) {
        act_on_signals();
        // Wait for the byte and for the port at once: a pipe that sends
        // nothing must not hide an adapter pulled out meanwhile. (A file
        // is always ready.)
        pollfd waits[2] = {{0, POLLIN, 0}, {port_.watch_descriptor(), 0, 0}};
        if (poll(waits, waits[1].fd >= 0 ? 2 : 1, -1) < 0) {
            if (errno == EINTR) continue;
        }
        if (waits[1].fd >= 0 && waits[1].revents != 0) port_gone();
        std::uint8_t byte = 0;
        const ssize_t got = read(0, &byte, 1);
        if (got == 1) return InputByte{false, byte};
        if (got == 0) return InputByte{true, 0};
        // EAGAIN: input in non-blocking mode that said it was ready and
        // was not; the poll above waits again, as for any slow device.
        if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
        end_.fail(EX_IOERR, "standard input: read failed: %s", std::strerror(errno));
    }
}

std::uint16_t LinuxPlatform::device_info(int handle) {
    return handle == 0 ? device_info_of(console_.standard_input()) : 0;
}

// The operating system's break checking, on Linux: the terminal's signal
// keys, and for the keyboard its line editing and echo.
void LinuxPlatform::switch_off_break_checking() {
    const bool keyboard = console_.standard_input() == Console::Input::console;
    int error = 0;
    do {
        // A signal first: in the background, the change itself sends
        // SIGTTOU, and the program stops until it is in the foreground.
        act_on_signals();
        error = console_.switch_off_signal_keys(keyboard);
    } while (error == EINTR);
    if (error != 0) {
        end_.fail(EX_OSERR, "terminal: cannot change its settings: %s", std::strerror(error));
    }
}

void LinuxPlatform::end_program(int status) { end_.finish(status); }

}  // namespace linepattern
