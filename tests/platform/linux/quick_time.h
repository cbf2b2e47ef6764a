// SPDX-License-Identifier: MIT
// A wall clock for platform tests that runs a hundredth of a second per
// look from 10:00, so that pauses pass at once; it can raise a signal at
// a chosen look, to make a signal arrive exactly there.
#pragma once

#include <poll.h>
#include <signal.h>

#include "driver/fake_platform.h"
#include "platform/hosted/time_of_day.h"

namespace linepattern::testing {

class QuickTime final : public TimeSource {
public:
    QuickTime() = default;
    // Raises `signal` at the `look`-th look at the clock.
    QuickTime(int look, int signal) : raise_at_(look), signal_(signal) {}

    timespec now() override {
        if (++looks_ == raise_at_) raise(signal_);
        ns_ += 10'000'000;
        return timespec{static_cast<time_t>(36'000 + ns_ / 1'000'000'000), static_cast<long>(ns_ % 1'000'000'000)};
    }
    ClockFields local_fields(const timespec& time) override {
        const long long count = static_cast<long long>(time.tv_sec) * 100 + time.tv_nsec / 10'000'000;
        return fields_of(static_cast<std::uint32_t>(count % hundredths_per_day));
    }
    void sleep_for(long) override {}
    // No time passes; the watched descriptor is looked at as the real
    // clock's sleep watches it.
    bool sleep_until(const timespec&, int watched) override {
        pollfd descriptor{watched, 0, 0};
        return watched >= 0 && poll(&descriptor, 1, 0) > 0;
    }

private:
    int raise_at_ = 0, signal_ = 0, looks_ = 0;
    long long ns_ = 0;
};

}  // namespace linepattern::testing
