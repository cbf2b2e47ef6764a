// SPDX-License-Identifier: MIT
// The driver's platform on a hosted system: the one adapter between the
// driver's operations and Linux or Windows. A port from the port table
// (traced or not, the platform cannot tell), the local time of day, keys
// or bytes of redirected input from the system, and the orderly end.
// Before every operation but a port write it looks at the events noted
// (one load), so that an event ends a run between frames, never in one;
// what differs between the systems is HostSystem's.
#pragma once

#include <cstdint>
#include <string>

#include "driver/platform.h"
#include "platform/hosted/host_system.h"
#include "platform/hosted/service_notices.h"
#include "platform/hosted/status_line.h"
#include "platform/hosted/time_of_day.h"
#include "ports/port_backend.h"
#include "ports/uart_lines.h"

namespace linepattern {

class OrderlyEnd;

// What may end a run besides the stop test's own keys and bytes.
struct RunLimits {
    bool no_input = false;     // the stop test reads no key and no byte
    unsigned long cycles = 0;  // end after this many cycles, as Escape does; 0: never
};

class HostedPlatform final : public RunFactsSource {
public:
    // `status`, if given, is shown at the pauses (--status); `notices`,
    // if given, tell the service manager of them.
    HostedPlatform(PortBackend& port, HostSystem& system, OrderlyEnd& end,
                   TimeOfDayService clock = TimeOfDayService(), RunLimits limits = {}, StatusLine* status = nullptr,
                   ServiceNotices* notices = nullptr);

    void write_port(std::uint16_t port, std::uint8_t value);
    void begin_pause(float length);
    ClockFields read_clock();
    StopTestStart begin_stop_test();
    bool keystroke_waiting();
    Keystroke take_keystroke();
    InputByte read_input_byte();
    std::uint16_t device_info(int handle);
    void switch_off_break_checking();
    [[noreturn]] void end_program(int status);

    RunFacts run_facts() const override;

    // The line check's operations (line_check.h), beside the stop test's.
    // Whether the port reads its inputs, and those asserted now (input_*
    // bits); a port that fails ends the run.
    bool port_reads_inputs() const { return port_.reads_inputs(); }
    std::uint8_t read_inputs();
    // Now on a clock that never steps, and a wait of at most `ns`, after
    // which the events noted are acted on and the port is looked at (its
    // trace written out, its removal found).
    std::uint64_t now_ns() { return clock_.source().monotonic_ns(); }
    void wait(std::uint64_t ns);
    // What the check holds now, in words, shown at once on the status
    // line; and that it went through every step.
    void show_check_step(std::string text);
    // The check has begun: from here on the status line, its last line
    // included, speaks of the check and not of cycles.
    void begin_check() { check_step_ = "checking"; }
    void note_check_done() { check_done_ = true; }
    // A write at the end, whose failure cannot end the program again.
    void write_port_at_end(std::uint16_t port, std::uint8_t value);

private:
    void act_on_events() {
        if (take_events_noted()) system_.act_on_events(end_);
    }
    // No key and no byte is read: asked for, or nothing can be read.
    bool no_input() const;

    PortBackend& port_;
    HostSystem& system_;
    OrderlyEnd& end_;
    TimeOfDayService clock_;
    RunLimits limits_;
    StatusLine* status_;
    ServiceNotices* notices_;
    UartLines lines_;  // the one model of the lines, handed to the port with each write
    unsigned long cycles_sent_ = 0;  // stop tests begun: cycles sent whole
    std::string check_step_;         // the line check's, in words; empty in a run
    bool check_done_ = false;
};

static_assert(Platform<HostedPlatform>);

}  // namespace linepattern
