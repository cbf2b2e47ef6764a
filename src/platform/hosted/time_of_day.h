// The local time of day, to the hundredth of a second, as the driver's
// time-of-day service, on every hosted platform.
//
// A reading changes only at a hundredth-of-a-second boundary. The pause
// polls the service; where the program would spin on a reading that
// cannot change yet, the service sleeps until the next boundary instead:
// a request made right after another request (nothing in between) that
// would repeat its reading waits for the next one. The sequence of
// distinct readings, and so the reading that ends each pause, is the
// same as with a busy wait; only the repeats go. A request that follows
// anything else (the pause's start reading, after a frame's writes) is
// answered at once, repeat or not, since its value matters.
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
};

// The platform's own clocks (each platform defines it).
TimeSource& system_time_source();

class TimeOfDayService {
public:
    explicit TimeOfDayService(TimeSource& source = system_time_source(), bool idle = true)
        : source_(source), idle_(idle) {}

    // One request of the time-of-day service.
    ClockFields read();

    // Something other than a reading happened since the last request.
    void interrupted() { polling_ = false; }

private:
    TimeSource& source_;
    bool idle_;
    bool polling_ = false;
    ClockFields last_{};
};

}  // namespace linepattern
