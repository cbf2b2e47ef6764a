// SPDX-License-Identifier: MIT
// The local time of day, to the hundredth of a second, as the driver's
// time-of-day service, on every hosted platform.
//
// A reading changes only at a hundredth-of-a-second boundary. The pause
// polls the service; where the program would spin on readings that
// cannot end the pause yet, the service sleeps instead, once: a request
// made right after another request (nothing in between) is a pause's
// poll, and the first request of that run of requests was the pause's
// start. From that start the driver's own rule (pause_end_count) gives
// the reading that ends the pause, and the service sleeps until the
// clock shows it, then answers with what the clock reads. The driver
// still decides on that reading, so the reading that ends each pause is
// the same as with a busy wait; only the readings that could not end it
// go. A request that follows anything else (the pause's start reading,
// after a frame's writes) is answered at once.
//
// The sleep also ends early, for a signal, a step of the clock, or a
// descriptor that reports its device gone (a USB adapter unplugged):
// the port is watched in the same sleep.
#pragma once

#include <time.h>

#include <cstdint>

#include "driver/module_values.h"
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
    // `watched` reported. This one sleeps for the time left, relative
    // to now(): a step of the clock meanwhile cannot stretch it.
    virtual bool sleep_until(const timespec& deadline, int watched);
};

// The platform's own clocks (each platform defines it).
TimeSource& system_time_source();

class TimeOfDayService {
public:
    // `pause_seconds` is the length of the driver's pauses.
    explicit TimeOfDayService(TimeSource& source = system_time_source(), bool idle = true,
                              float pause_seconds = initial_pause_length)
        : source_(source), idle_(idle), pause_seconds_(pause_seconds) {}

    // One request of the time-of-day service; a sleep in it watches the
    // descriptor `watched` (-1: none).
    ClockFields read(int watched = -1);

    // Whether the last request slept, and whether its sleep ended because
    // `watched` reported.
    bool slept() const { return slept_; }
    bool watched_reported() const { return watched_reported_; }

    // Something other than a reading happened since the last request.
    void interrupted() { polling_ = false; }

private:
    TimeSource& source_;
    bool idle_;
    float pause_seconds_;
    bool polling_ = false;
    bool slept_ = false;
    bool watched_reported_ = false;
    ClockFields start_{};  // the reading that began the requests in a row
};

}  // namespace linepattern
