#include "platform/windows/windows_platform.h"

#include <sysexits.h>

#include "driver/stop_key.h"
#include "platform/common/orderly_end.h"
#include "platform/windows/console.h"
#include "platform/windows/console_control.h"
#include "ports/com/system_message.h"

namespace linepattern {

WindowsPlatform::WindowsPlatform(PortBackend& port, Console& console, ConsoleInput& keys, OrderlyEnd& end,
                                 TimeOfDayService clock)
    : port_(port), console_(console), keys_(keys), end_(end), clock_(clock) {}

void WindowsPlatform::act_on_console_events() {
    if (console_end_requested() != 0) end_.finish(console_end_status);
}

void WindowsPlatform::write_port(std::uint16_t port, std::uint8_t value) {
    act_on_console_events();
    clock_.interrupted();
    if (const int error = port_.write_port(port, value); error != 0) {
        end_.fail(port_.failure_status(error), "%s", port_.describe_failure(error).c_str());
    }
}

ClockFields WindowsPlatform::read_clock() {
    act_on_console_events();
    return clock_.read();
}

bool WindowsPlatform::keystroke_waiting() {
    act_on_console_events();
    clock_.interrupted();
    DWORD error = 0;
    const bool waiting = keys_.keystroke_waiting(error);
    if (error != 0) end_.fail(EX_IOERR, "console: read failed: %s", system_message(error).c_str());
    return waiting;
}

Keystroke WindowsPlatform::take_keystroke() { return keys_.take_keystroke(); }

// One byte per call, unbuffered, so that nothing of the input is read
// ahead of the stop test that takes it. The end of a pipe and a read of
// nothing are the end of input; any other failure ends the program with
// a message.
InputByte WindowsPlatform::read_input_byte() {
    act_on_console_events();
    clock_.interrupted();
    std::uint8_t byte = 0;
    DWORD got = 0;
    if (!ReadFile(console_.input_handle(), &byte, 1, &got, nullptr)) {
        const DWORD error = GetLastError();
        if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return InputByte{true, 0};
        end_.fail(EX_IOERR, "standard input: read failed: %s", system_message(error).c_str());
    }
    if (got == 0) return InputByte{true, 0};
    return InputByte{false, byte};
}

std::uint16_t WindowsPlatform::device_info(int handle) {
    return handle == 0 ? device_info_of(console_.standard_input()) : 0;
}

// Break checking on Windows: the console's line input, echo and Ctrl-C
// processing. (Ctrl-Break is the control handler's.)
void WindowsPlatform::switch_off_break_checking() {
    if (const DWORD error = console_.switch_off_line_input(); error != 0) {
        end_.fail(EX_OSERR, "console: cannot change its mode: %s", system_message(error).c_str());
    }
}

void WindowsPlatform::end_program(int status) { end_.finish(status); }

}  // namespace linepattern
