// SPDX-License-Identifier: MIT
#include "ports/trace/trace_clock.h"

namespace linepattern {

namespace {

// Supplies a trace with plain function pointers to two system clocks, one for elapsed time and one
// for the date.
timespec wall_clock() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return now;
}

}  // namespace

std::uint64_t monotonic_ns() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Seconds are widened before the multiplication, which would overflow a 32-bit time_t: 5 s and
    // 7 ns give 5000000007.
    return static_cast<std::uint64_t>(now.tv_sec) * 1'000'000'000u +
           static_cast<std::uint64_t>(now.tv_nsec);
}

TraceClock system_trace_clock() { return TraceClock{monotonic_ns, wall_clock}; }

}  // namespace linepattern
