// SPDX-License-Identifier: MIT
// The system's clock sleeps to a moment on the wall clock in one wait
// that also watches a descriptor: the deadline ends it at its tick, a
// device gone (a hang-up on the descriptor) at once.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/hosted/time_of_day.h"

namespace linepattern {
namespace {

using namespace std::chrono_literals;

timespec in(std::chrono::nanoseconds from_now) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const long long at = static_cast<long long>(now.tv_sec) * 1'000'000'000 + now.tv_nsec + from_now.count();
    return timespec{static_cast<time_t>(at / 1'000'000'000), static_cast<long>(at % 1'000'000'000)};
}

long long late_ns(const timespec& deadline) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return (static_cast<long long>(now.tv_sec) - deadline.tv_sec) * 1'000'000'000 + (now.tv_nsec - deadline.tv_nsec);
}

TEST(LocalClock, SleepsToTheDeadlineWhileTheWatchedDescriptorStaysQuiet) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const timespec deadline = in(50ms);
    EXPECT_FALSE(system_time_source().sleep_until(deadline, in(0ms), ends[0]));
    const long long late = late_ns(deadline);
    EXPECT_GE(late, 0) << "not before its time";
    EXPECT_LT(late, 1'000'000'000) << "and not far after";  // the figure is the benchmark's
    // And without a descriptor.
    const timespec next = in(20ms);
    EXPECT_FALSE(system_time_source().sleep_until(next, in(0ms), -1));
    EXPECT_GE(late_ns(next), 0);
    close(ends[0]);
    close(ends[1]);
}

TEST(LocalClock, AHangUpOnTheWatchedDescriptorEndsTheSleepAtOnce) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    std::thread unplug([&] {
        std::this_thread::sleep_for(50ms);
        close(ends[1]);
    });
    const timespec deadline = in(60s);
    EXPECT_TRUE(system_time_source().sleep_until(deadline, in(0ms), ends[0]));
    EXPECT_LT(late_ns(deadline), -30'000'000'000LL) << "long before the deadline";
    unplug.join();
    close(ends[0]);
}

// The clock set back between the reading a deadline was reckoned from
// and the timer's arming: no timer reports that step, so the sleep looks
// at the clock once armed and ends at once, where it would otherwise
// last the hour the clock went back. (A reading an hour ahead of the
// clock stands for the clock set back an hour after it.)
TEST(LocalClock, AClockSetBackBeforeTheSleepIsArmedEndsItAtOnce) {
    const auto begun = std::chrono::steady_clock::now();
    EXPECT_FALSE(system_time_source().sleep_until(in(1h + 100ms), in(1h), -1));
    EXPECT_LT(std::chrono::steady_clock::now() - begun, 10s) << "not the hour";
}

}  // namespace
}  // namespace linepattern
