// The driver's platform on a hosted system: the one adapter between the
// driver's operations and Linux or Windows. A port from the port table
// (traced or not, the platform cannot tell), the local time of day, keys
// or bytes of redirected input from the system, and the orderly end.
// Before every operation it looks at the events noted (one load); what
// differs between the systems is HostSystem's.
#pragma once

#include <cstdint>

#include "driver/platform.h"
#include "platform/hosted/host_system.h"
#include "platform/hosted/time_of_day.h"
#include "ports/port_backend.h"

namespace linepattern {

class OrderlyEnd;

class HostedPlatform {
public:
    HostedPlatform(PortBackend& port, HostSystem& system, OrderlyEnd& end,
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
    void act_on_events() {
        if (take_events_noted()) system_.act_on_events(end_);
    }

    PortBackend& port_;
    HostSystem& system_;
    OrderlyEnd& end_;
    TimeOfDayService clock_;
};

static_assert(Platform<HostedPlatform>);

}  // namespace linepattern
