// SPDX-License-Identifier: MIT
// The local time of day on Linux: the wall clock (CLOCK_REALTIME) in
// local time, behind the shared time-of-day service, which sleeps once a
// pause: a timer on the wall clock, armed for the pause's end, waited for
// in one ppoll together with the port.
#include "platform/hosted/time_of_day.h"

#include <poll.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cstdint>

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
    // stretch the sleep.
    void sleep_for(long nanoseconds) override {
        const timespec interval{nanoseconds / 1'000'000'000, nanoseconds % 1'000'000'000};
        clock_nanosleep(CLOCK_MONOTONIC, 0, &interval, nullptr);
    }

    // A timerfd on the wall clock, absolute, so that the sleep ends at the
    // very tick; TFD_TIMER_CANCEL_ON_SET ends it at any step of the clock
    // as well (set back, an absolute sleep would last until the clock came
    // round again). The port's descriptor is watched in the same ppoll,
    // for its hang-up. Two system calls: the timer's setting and the poll.
    bool sleep_until(const timespec& deadline, const timespec& from, int watched) override {
        if (timer_ < 0) timer_ = timerfd_create(CLOCK_REALTIME, TFD_CLOEXEC);
        const itimerspec setting{{0, 0}, deadline};
        if (timer_ < 0 || timerfd_settime(timer_, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &setting, nullptr) != 0) {
            return TimeSource::sleep_until(deadline, from, watched);
        }
        // A step back between the reading and the arming cancels nothing:
        // the timer only hears of steps made after it was armed.
        if (now_before(from)) return false;
        pollfd waited[2] = {{timer_, POLLIN, 0}, {watched, 0, 0}};
        const int count = ppoll(waited, watched >= 0 ? 2 : 1, nullptr, nullptr);
        if (count <= 0) return false;  // a signal
        // Woken before its time, the timer was cancelled by a step of the
        // clock; read, so that it does not stay ready.
        if ((waited[0].revents & POLLIN) != 0 && now_before(deadline)) {
            std::uint64_t expirations = 0;
            (void)!read(timer_, &expirations, sizeof expirations);
        }
        return watched >= 0 && (waited[1].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
    }

private:
    static bool now_before(const timespec& deadline) {
        timespec time{};
        clock_gettime(CLOCK_REALTIME, &time);
        return time.tv_sec < deadline.tv_sec || (time.tv_sec == deadline.tv_sec && time.tv_nsec < deadline.tv_nsec);
    }

    int timer_ = -1;
};

}  // namespace

TimeSource& system_time_source() {
    static SystemTimeSource source;
    return source;
}

}  // namespace linepattern
