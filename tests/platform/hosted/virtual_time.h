// SPDX-License-Identifier: MIT
// The tests' one stand-in for the system's clocks: virtual wall time, in
// nanoseconds since midnight, that moves only as the program looks at it
// and sleeps. Each look costs `step`; a sleep passes its length (plus a
// late wake-up), or no time at all, so that pauses pass at once. A step
// of the clock can be made to fall in the next sleep, and a signal can
// be raised at a chosen look, to make it arrive exactly there.
#pragma once

#include <signal.h>

#include <algorithm>
#include <cstdint>
#include <functional>

#include "driver/fake_platform.h"
#include "platform/hosted/time_of_day.h"

namespace linepattern::testing {

inline constexpr std::int64_t ns_per_hundredth = 10'000'000;
inline constexpr std::int64_t ten_o_clock_ns = 36'000LL * 1'000'000'000;

class VirtualTime final : public TimeSource {
public:
    std::int64_t ns = ten_o_clock_ns;  // since midnight
    std::int64_t step = 2000;          // what a look costs
    bool sleeps_pass = true;           // false: a sleep takes no time
    std::int64_t wake_up_delay = 0;
    // The clock stepped by this much during the next sleep, which the step
    // ends at once, as a timer cancelled on a set does.
    std::int64_t step_in_sleep = 0;
    // The look, counted from 1, at which `signal` is raised (0: none).
    int raise_at_look = 0;
    int signal = 0;
    // Whether the watched descriptor reports, looked at in each sleep as
    // the real clock's sleep watches it; none: it never does.
    std::function<bool(int)> watched_reports;

    int looks = 0;
    int sleeps = 0;
    std::int64_t longest_sleep = 0;
    // What the service told of the pauses: how many began and ended, and
    // the sleeps outside a pause begun.
    int pauses_begun = 0;
    int pauses_ended = 0;
    int sleeps_outside_pauses = 0;

    void pause_begins() override { ++pauses_begun; }
    void pause_ends() override { ++pauses_ended; }

    timespec now() override {
        if (++looks == raise_at_look) raise(signal);
        ns += step;
        return timespec{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
    }
    ClockFields local_fields(const timespec& time) override {
        const std::int64_t count =
            (static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec) / ns_per_hundredth;
        return fields_of(static_cast<std::uint32_t>(count % hundredths_per_day));
    }
    void sleep_for(long nanoseconds) override {
        ++sleeps;
        if (pauses_begun == pauses_ended) ++sleeps_outside_pauses;
        longest_sleep = std::max<std::int64_t>(longest_sleep, nanoseconds);
        if (step_in_sleep != 0) {
            ns += step_in_sleep;
            step_in_sleep = 0;
            return;
        }
        if (sleeps_pass) ns += nanoseconds + wake_up_delay;
    }
    // The same virtual time, without the cost of a look: a hold measured
    // on it lasts exactly what its sleeps passed.
    std::uint64_t monotonic_ns() override { return static_cast<std::uint64_t>(ns); }
    bool sleep_until(const timespec& deadline, const timespec& from, int watched) override {
        TimeSource::sleep_until(deadline, from, watched);
        return watched >= 0 && watched_reports && watched_reports(watched);
    }
};

}  // namespace linepattern::testing
