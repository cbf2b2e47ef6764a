// The local time of day on Linux: the wall clock (CLOCK_REALTIME) in
// local time, and a monotonic sleep, behind the shared time-of-day
// service.
#include "platform/hosted/time_of_day.h"

namespace linepattern {

namespace {

constexpr long nanoseconds_per_hundredth = 10'000'000;

class SystemTimeSource final : public TimeSource {
public:
    timespec now() override {
        timespec time{};
        clock_gettime(CLOCK_REALTIME, &time);
        return time;
    }

    ClockFields local_fields(const timespec& time) override {
        tm local{};
        localtime_r(&time.tv_sec, &local);
        // A leap second (tm_sec 60) reads as the last second of its minute.
        const int second = local.tm_sec > 59 ? 59 : local.tm_sec;
        return ClockFields{static_cast<std::uint8_t>(local.tm_hour),
                           static_cast<std::uint8_t>(local.tm_min),
                           static_cast<std::uint8_t>(second),
                           static_cast<std::uint8_t>(time.tv_nsec / nanoseconds_per_hundredth)};
    }

    // Relative and monotonic: a wall clock set back meanwhile cannot
    // stretch the sleep, which is at most a hundredth.
    void sleep_for(long nanoseconds) override {
        const timespec interval{0, nanoseconds};
        clock_nanosleep(CLOCK_MONOTONIC, 0, &interval, nullptr);
    }
};

}  // namespace

TimeSource& system_time_source() {
    static SystemTimeSource source;
    return source;
}

}  // namespace linepattern
