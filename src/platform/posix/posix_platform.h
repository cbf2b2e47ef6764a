// The driver's platform on Linux: a port from the port table, the local
// time of day, keys from the console or bytes of redirected input, and
// the orderly end; with a trace of every register write when one was
// asked for.
#pragma once

#include <cstdint>

#include "driver/platform.h"
#include "platform/port/port_backend.h"
#include "platform/port/uart_lines.h"
#include "platform/posix/keyboard.h"
#include "platform/posix/local_clock.h"

namespace linepattern {

class Console;
class OrderlyEnd;
class VcdTrace;

class PosixPlatform {
public:
    PosixPlatform(PortBackend& port, const char* port_name, Console& console, OrderlyEnd& end,
                  VcdTrace* trace = nullptr, TimeOfDayService clock = TimeOfDayService());

    void write_port(std::uint16_t port, std::uint8_t value);
    ClockFields read_clock();
    bool keystroke_waiting();
    Keystroke take_keystroke();
    InputByte read_input_byte();
    std::uint16_t device_info(int handle);
    void switch_off_break_checking();
    [[noreturn]] void end_program(int status);

private:
    // Ends the program here if a termination signal has come in.
    void act_on_signals();

    PortBackend& port_;
    const char* port_name_;
    Console& console_;
    OrderlyEnd& end_;
    VcdTrace* trace_;
    UartLines lines_;  // what the trace shows, whatever the port
    Keyboard keyboard_;
    TimeOfDayService clock_;
};

static_assert(Platform<PosixPlatform>);

}  // namespace linepattern
