// SPDX-License-Identifier: MIT
// The system during a run: HostSystem, which stands for standard input,
// the console or terminal and the events that end a run (signals on
// Linux, console control events on Windows) while the drive cycle runs,
// and events_noted, the note those events leave for it to act on. The adapter
// of the driver's operations (hosted_platform.h) is written once over it;
// each system defines it in its own folder (src/platform/linux,
// src/platform/windows), and the build links the one it is for.
// HostSystem is an interface so that tests can stand in for it. What
// each system does apart at start-up is in start_up_steps.h.
#pragma once

#include <atomic>
#include <memory>

#include "driver/platform.h"
#include "platform/hosted/orderly_end.h"
#include "platform/hosted/standard_input.h"
#include "ports/port_backend.h"

namespace linepattern {

// Set when an event was noted since the last look: one load, as it is
// looked at before every port write.
inline std::atomic<bool> events_noted{false};
inline bool take_events_noted() {
    if (!events_noted.load(std::memory_order_relaxed)) return false;
    events_noted.store(false, std::memory_order_relaxed);
    return true;
}

// Standard input, the console or terminal, and the events, during a run.
// Every call that can fail ends the program through `end` with one line
// naming what failed.
class HostSystem : public ConsoleState {
public:
    virtual ~HostSystem() = default;

    // What standard input is, found when the object was made.
    virtual StandardInput standard_input() const = 0;

    // Acts on the events noted: a termination ends the run in order; a
    // job-control stop gives the terminal back, stops, and takes it again.
    virtual void act_on_events(OrderlyEnd& end) = 0;

    // The system's break checking, saved and switched off: the signal
    // keys, and for the keyboard line editing and echo.
    virtual void switch_off_break_checking(OrderlyEnd& end) = 0;

    // Whether a keystroke waits at the console; never waits itself.
    virtual bool keystroke_waiting(OrderlyEnd& end) = 0;
    virtual Keystroke take_keystroke() = 0;

    // One byte of redirected input, or its end, waiting as long as it
    // takes; while it waits it acts on events and watches `port`, so that
    // neither a signal nor a port gone away waits for input.
    virtual InputByte read_input_byte(PortBackend& port, OrderlyEnd& end) = 0;
};

// The system's own, for standard input as prepare_standard_streams left it.
std::unique_ptr<HostSystem> open_host_system();

}  // namespace linepattern
