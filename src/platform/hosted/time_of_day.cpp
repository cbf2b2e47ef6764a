#include "platform/hosted/time_of_day.h"

namespace linepattern {

namespace {

constexpr long nanoseconds_per_hundredth = 10'000'000;

bool same_reading(const ClockFields& a, const ClockFields& b) {
    return a.hour == b.hour && a.minute == b.minute && a.second == b.second &&
           a.hundredths == b.hundredths;
}

}  // namespace

ClockFields TimeOfDayService::read() {
    timespec time = source_.now();
    ClockFields reading = source_.local_fields(time);
    if (idle_ && polling_) {
        // At most a few rounds: each sleeps to the next boundary.
        for (int round = 0; round < 4 && same_reading(reading, last_); ++round) {
            source_.sleep_for(nanoseconds_per_hundredth - time.tv_nsec % nanoseconds_per_hundredth);
            time = source_.now();
            reading = source_.local_fields(time);
        }
    }
    polling_ = true;
    last_ = reading;
    return reading;
}

}  // namespace linepattern
