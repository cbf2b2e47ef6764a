// The driver's platform on Windows: the adapter between the driver's
// operations and Win32. A port from the port table (traced or not), the
// local time of day, keystrokes from the console or bytes of redirected
// input, and the orderly end.
#pragma once

#include <windows.h>

#include <cstdint>

#include "driver/platform.h"
#include "platform/common/time_of_day.h"
#include "platform/windows/console_input.h"
#include "ports/port_backend.h"

namespace linepattern {

class Console;
class OrderlyEnd;

class WindowsPlatform {
public:
    WindowsPlatform(PortBackend& port, Console& console, ConsoleInput& keys, OrderlyEnd& end,
                    TimeOfDayService clock = TimeOfDayService());

    void write_port(std::uint16_t port, std::uint8_t value);
    ClockFields read_clock();
    bool keystroke_waiting();
    Keystroke take_keystroke();
    InputByte read_input_byte();
    std::uint16_t device_info(int handle);
    void switch_off_break_checking();
    [[noreturn]] void end_program(int status);

private:
    // Ends the program here if closing the console, log-off or shut-down
    // has asked it to.
    void act_on_console_events();

    PortBackend& port_;
    Console& console_;
    ConsoleInput& keys_;
    OrderlyEnd& end_;
    TimeOfDayService clock_;
};

static_assert(Platform<WindowsPlatform>);

}  // namespace linepattern
