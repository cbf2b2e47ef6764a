// The driver's platform on Linux: the adapter between the driver's
// operations and Linux. A port from the port table (traced or not, the
// platform cannot tell), the local time of day, keys from the console or
// bytes of redirected input, and the orderly end.
#pragma once

#include <cstdint>

#include "driver/platform.h"
#include "platform/linux/local_clock.h"
#include "platform/linux/terminal/keyboard.h"
#include "ports/port_backend.h"

namespace linepattern {

class Console;
class OrderlyEnd;

class LinuxPlatform {
public:
    LinuxPlatform(PortBackend& port, Console& console, OrderlyEnd& end,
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
    // Ends the program here if a termination signal has come in.
    void act_on_signals();
    // Ends the program if the port has gone away.
    void check_port_present();
    [[noreturn]] void port_gone();

    PortBackend& port_;
    Console& console_;
    OrderlyEnd& end_;
    Keyboard keyboard_;
    TimeOfDayService clock_;
};

static_assert(Platform<LinuxPlatform>);

}  // namespace linepattern
