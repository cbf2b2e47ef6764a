// SPDX-License-Identifier: MIT
// The clocks a trace reads: a monotonic one for its times, and the wall
// clock once, so that its header can say where time 0 lies. Injected, so
// that tests can run a trace on a clock of their own.
#pragma once

#include <time.h>

#include <cstdint>

namespace linepattern {

struct TraceClock {
    std::uint64_t (*monotonic_ns)();  // nanoseconds on a clock that never steps
    timespec (*wall)();               // the wall clock (CLOCK_REALTIME)
};

// Nanoseconds on the system's monotonic clock.
std::uint64_t monotonic_ns();

// The system's clocks.
TraceClock system_trace_clock();

}  // namespace linepattern
