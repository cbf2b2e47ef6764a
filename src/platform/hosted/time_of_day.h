// SPDX-License-Identifier: MIT
// The local time of day, to the hundredth of a second, as the driver's
// time-of-day service, on every hosted platform.
//
// A reading changes only at a hundredth-of-a-second boundary. The pause
// polls the service; where the program would spin on readings that
// cannot end the pause yet, the service sleeps instead, once. It is told
// where each pause begins and the length asked for (begin_pause): the
// next request is the pause's start, answered at once, and the requests
// after it are the pause's polls. From that start the driver's own rule
// (pause_end_count) gives the reading that ends the pause, and the
// service sleeps until the clock shows it, then answers with what the
// clock reads. The driver still decides on that reading, so the reading
// that ends each pause is the same as with a busy wait; only the
// readings that could not end it go. Once a reading ends the pause, or
// outside any pause, a request is answered at once.
//
// The sleep also ends early, for a signal, a step of the clock, or a
// descriptor that reports its device gone (a USB adapter unplugged):
// the port is watched in the same sleep.
#pragma once

#include <time.h>

#include <cstdint>

#include "driver/platform.h"

namespace linepattern {

// Where the readings come from: the real clocks, or a test's.
class TimeSource {
public:
    virtual ~TimeSource() = default;
    // The clock whose hundredths the readings show (on Linux the wall
    // clock, CLOCK_REALTIME): only the nanoseconds within the second
    // matter to the service, to find the next hundredth.
    virtual timespec now() = 0;
    // The local time of day at `time`.
    virtual ClockFields local_fields(const timespec& time) = 0;
    // Sleeps for `nanoseconds` of monotonic time; may return early (a signal).
    virtual void sleep_for(long nanoseconds) = 0;
    // Sleeps until the clock now() reads shows `deadline`, or the
    // descriptor `watched` (-1: none) reports a hang-up or an error; may
    // return early (a signal, a step of the clock). Returns whether
    // `watched` reported. `from` is the reading the deadline was reckoned
    // from: a clock that reads earlier than it once the sleep is set up
    // was set back in between, which no timer armed after the step
    // reports, so the sleep ends at once instead of lasting the step.
    // This one sleeps for the time left, relative to now().
    virtual bool sleep_until(const timespec& deadline, const timespec& from, int watched);
    // Nanoseconds on a clock that never steps, for a hold measured in
    // real time (the line check's); this one is the C++ library's steady
    // clock.
    virtual std::uint64_t monotonic_ns();
    // A pause begins, and the reading that ends it has been taken: the
    // only time the service sleeps, so that a source whose sleep needs a
    // finer timer (Windows' 1 ms period) holds that timer only then.
    virtual void pause_begins() {}
    virtual void pause_ends() {}
};

// The platform's own clocks (each platform defines it).
TimeSource& system_time_source();

class TimeOfDayService {
public:
    // `idle`: sleep through the readings that cannot end a pause; without
    // it every request is answered at once, as a busy wait sees them.
    explicit TimeOfDayService(TimeSource& source = system_time_source(), bool idle = true)
        : source_(source), idle_(idle) {}

    // A pause of `length` seconds begins: the next request is its start.
    void begin_pause(float length) {
        length_ = length;
        if (phase_ == Phase::no_pause) source_.pause_begins();
        phase_ = Phase::start_due;
    }

    // One request of the time-of-day service; a sleep in it watches the
    // descriptor `watched` (-1: none).
    ClockFields read(int watched = -1);

    // The clocks the readings come from, for a wait that is no pause.
    TimeSource& source() const { return source_; }

    // Whether the last request slept, and whether its sleep ended because
    // `watched` reported.
    bool slept() const { return slept_; }
    bool watched_reported() const { return watched_reported_; }

private:
    enum class Phase : unsigned char { no_pause, start_due, polling };

    TimeSource& source_;
    bool idle_;
    Phase phase_ = Phase::no_pause;
    float length_ = 0;      // of the pause begun
    ClockFields start_{};   // its start reading
    bool slept_ = false;
    bool watched_reported_ = false;
};

}  // namespace linepattern
