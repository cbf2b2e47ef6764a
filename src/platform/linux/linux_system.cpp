// SPDX-License-Identifier: MIT
// Linux's half of the hosted program (start_up_steps.h and host_system.h):
// standard input and the controlling terminal (terminal/), the keyboard,
// the signals, the serial ports in sysfs, and the rights of a setuid
// install.
#include "platform/hosted/host_system.h"
#include "platform/hosted/start_up_steps.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sysexits.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/hosted/write_bytes.h"
#include "platform/linux/privileges.h"
#include "platform/linux/signals.h"
#include "platform/linux/terminal/console.h"
#include "platform/linux/terminal/keyboard.h"
#include "ports/trace/trace_file.h"
#include "util/printable.h"
#include "ports/port_table.h"
#include "ports/tty/port_list.h"
#include "ports/tty/stale_lock.h"

namespace linepattern {

const SystemText system_text = {
    "/dev/ttyS0",
    "  -p, --port PORT   a serial device (default /dev/ttyS0), io for the UART\n"
    "                    at 0x3F8 by port I/O, or sim for a simulated port\n",
    "  -l, --list-ports  list the serial ports that are present and exit\n",
    "      --remove-stale-lock  remove the port's UUCP lock if its process has\n"
    "                    ended (never a live one's), and exit\n",
    "\nSee linepattern(1).\n",
};

// Output is bytes already; a closed pipe is a failed write.
void prepare_output() { signal(SIGPIPE, SIG_IGN); }

void prepare_standard_streams() { ensure_standard_descriptors(); }

int give_up_borrowed_rights(const char* port, std::string& reason) {
    char message[512] = {};
    const int status = give_up_borrowed_rights(printable(port).c_str(), message, sizeof message);
    reason = message;
    return status;
}

int give_up_rights_after_opening(char* message, std::size_t size) { return give_up_extra_rights(message, size); }

// The same file (device and inode) as standard input, output or error:
// only a regular file counts (/dev/null as all three is no harm). Or the
// port itself (--port X --trace X would write the trace into the port).
std::string trace_refusal(const char* path, const char* port) {
    const bool to_output = names_standard_output(path);
    struct stat trace {};
    if ((to_output ? fstat(STDOUT_FILENO, &trace) : stat(path, &trace)) != 0) return {};
    struct stat named {};
    if (port != nullptr && stat(port, &named) == 0 && ((S_ISCHR(trace.st_mode) && S_ISCHR(named.st_mode) && trace.st_rdev == named.st_rdev) ||
                                    (trace.st_dev == named.st_dev && trace.st_ino == named.st_ino))) {
        return "is the port; name another file";
    }
    if (!S_ISREG(trace.st_mode)) return {};
    for (int fd = 0; fd <= 2; ++fd) {
        if (to_output && fd == STDOUT_FILENO) continue;
        struct stat stream {};
        if (fstat(fd, &stream) == 0 && stream.st_dev == trace.st_dev && stream.st_ino == trace.st_ino) {
            return standard_stream_refusal(fd);
        }
    }
    return {};
}

std::string port_list() { return port_lines(list_serial_ports()); }

// Only a serial device has a lock file: sim and io have none.
int remove_stale_lock(const char* port, std::string& message) {
    if (device_path_of(port) == nullptr) {
        message = "option '--remove-stale-lock' needs a serial device as the port, not '" + printable(port) + "'";
        return EX_USAGE;
    }
    return remove_stale_port_lock(port, system_serial_calls(), message);
}

int write_standard(std::FILE* stream, const std::string& text) { return write_bytes(stream, text); }

bool standard_error_is_terminal() { return isatty(STDERR_FILENO) == 1; }

// Asked each time the status line is written, in a pause: a resize is
// followed without a SIGWINCH handler of its own.
std::size_t standard_error_columns() {
    winsize size{};
    return ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
}

void catch_end_events() { catch_signals(); }

void die_by_signal(int number) {
    switch (number) {
        case SIGQUIT: case SIGILL: case SIGTRAP: case SIGABRT: case SIGBUS: case SIGFPE:
        case SIGSEGV: case SIGSYS: case SIGXCPU: case SIGXFSZ:
            return;  // their default dumps core
        default:
            break;
    }
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    sigaction(number, &default_action, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, number);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(number);  // ends the process here
}

// Its abbreviation, "SIG" in front; a signal without one (a real-time
// signal) by its number. Asked once, at the end.
const char* signal_name(int number) {
    static std::string name;
    const char* abbreviation = sigabbrev_np(number);
    name = abbreviation != nullptr ? std::string("SIG") + abbreviation : "signal " + std::to_string(number);
    return name.c_str();
}

namespace {

class LinuxSystem final : public HostSystem {
public:
    LinuxSystem() {
        console_.start_up();
        struct stat input {};
        input_is_file_ = fstat(STDIN_FILENO, &input) == 0 && S_ISREG(input.st_mode);
    }

    StandardInput standard_input() const override { return console_.standard_input(); }

    void act_on_events(OrderlyEnd& end) override {
        if (const int number = caught_signal(); number != 0) end.finish_after_signal(number);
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
        if (const int number = caught_signal(); number != 0) end.finish_after_signal(number);
    }

    // On Linux: the terminal's signal keys, and for the keyboard its line
    // editing and echo.
    void switch_off_break_checking(OrderlyEnd& end) override {
        const bool keyboard = console_.standard_input() == StandardInput::console;
        int error = 0;
        for (;;) {
            error = console_.switch_off_signal_keys(keyboard);
            if (error != EINTR) break;
            // A signal first: in the background, the change itself sends
            // SIGTTOU, and the program stops until it is in the foreground.
            if (take_events_noted()) act_on_events(end);
        }
        if (error != 0) end.fail(EX_OSERR, "terminal: cannot change its settings: %s", std::strerror(error));
    }

    bool keystroke_waiting(OrderlyEnd& end) override {
        int error = 0;
        const bool waiting = keyboard_.keystroke_waiting(error);
        if (error != 0) end.fail(EX_IOERR, "keyboard: read failed: %s", std::strerror(error));
        // The terminal hung up without a SIGHUP reaching the program (its
        // session leader ignored it): the end a SIGHUP would have made.
        if (!waiting && keyboard_.hung_up()) end.finish_after_signal(SIGHUP);
        return waiting;
    }

    Keystroke take_keystroke() override { return keyboard_.take_keystroke(); }

    InputByte read_input_byte(PortBackend& port, OrderlyEnd& end) override {
        for (;;) {
            if (take_events_noted()) act_on_events(end);
            // Wait for the byte and for the port at once: a pipe that
            // sends nothing must not hide an adapter pulled out meanwhile.
            // A file is always ready: one read a cycle.
            if (!input_is_file_) {
                pollfd waits[2] = {{0, POLLIN, 0}, {port.watch_descriptor(), 0, 0}};
                if (poll(waits, waits[1].fd >= 0 ? 2 : 1, -1) < 0 && errno == EINTR) continue;
                if (waits[1].fd >= 0 && waits[1].revents != 0) {
                    if (const PortResult gone = port.gone(); gone.failed()) end.port_failed(gone);
                }
            }
            std::uint8_t byte = 0;
            const ssize_t got = read(0, &byte, 1);
            if (got == 1) return InputByte{false, byte};
            if (got == 0) return InputByte{true, 0};
            // EAGAIN: input in non-blocking mode that said it was ready and
            // was not; the poll above waits again, as for any slow device.
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
            end.fail(EX_IOERR, "standard input: read failed: %s", std::strerror(errno));
        }
    }

    void restore() override { console_.restore(); }

private:
    Console console_;
    Keyboard keyboard_;
    bool input_is_file_ = false;  // a regular file: read without waiting
};

}  // namespace

std::unique_ptr<HostSystem> open_host_system() { return std::make_unique<LinuxSystem>(); }

}  // namespace linepattern
