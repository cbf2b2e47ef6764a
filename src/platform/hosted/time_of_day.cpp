// SPDX-License-Identifier: MIT
#include "platform/hosted/time_of_day.h"

#include <chrono>

#include "driver/pause.h"

namespace linepattern {

namespace {

constexpr long nanoseconds_per_hundredth = 10'000'000;
constexpr long long nanoseconds_per_second = 1'000'000'000;

long long nanoseconds_of(const timespec& time) {
    return static_cast<long long>(time.tv_sec) * nanoseconds_per_second + time.tv_nsec;
}

// The moment `hundredths` boundaries after the one at or before `time`.
timespec hundredths_after(const timespec& time, std::uint32_t hundredths) {
    const long long at = nanoseconds_of(time) - time.tv_nsec % nanoseconds_per_hundredth +
                         static_cast<long long>(hundredths) * nanoseconds_per_hundredth;
    return timespec{static_cast<time_t>(at / nanoseconds_per_second), static_cast<long>(at % nanoseconds_per_second)};
}

}  // namespace

std::uint64_t TimeSource::monotonic_ns() {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

bool TimeSource::sleep_until(const timespec& deadline, const timespec& from, int) {
    const long long at = nanoseconds_of(now());
    if (at < nanoseconds_of(from)) return false;  // set back since `from`
    const long long left = nanoseconds_of(deadline) - at;
    if (left > 0) sleep_for(static_cast<long>(left));
    return false;
}

ClockFields TimeOfDayService::read(int watched) {
    slept_ = watched_reported_ = false;
    timespec time = source_.now();
    ClockFields reading = source_.local_fields(time);
    if (phase_ == Phase::no_pause) return reading;
    if (phase_ == Phase::start_due) {
        start_ = reading;
        phase_ = Phase::polling;
        return reading;
    }
    if (idle_ && !pause_has_ended(reading_of(start_), reading_of(reading), length_)) {
        // The hundredths from this reading to the one that ends the pause;
        // the local time of day moves with the wall clock, its boundaries
        // with the clock's.
        const std::uint32_t end = pause_end_count(hundredths_of(start_), length_);
        const std::uint32_t ahead = (end + hundredths_per_day - hundredths_of(reading)) % hundredths_per_day;
        watched_reported_ = source_.sleep_until(hundredths_after(time, ahead), time, watched);
        slept_ = true;
        time = source_.now();
        reading = source_.local_fields(time);
    }
    // A sleep cut short (a signal) leaves the pause polling.
    if (pause_has_ended(reading_of(start_), reading_of(reading), length_)) {
        phase_ = Phase::no_pause;
        source_.pause_ends();
    }
    return reading;
}

}  // namespace linepattern
