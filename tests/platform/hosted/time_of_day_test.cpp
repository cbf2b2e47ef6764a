#include "platform/hosted/time_of_day.h"

#include <gtest/gtest.h>

#include <random>

#include "driver/fake_platform.h"
#include "driver/pause.h"

namespace linepattern {
namespace {

constexpr std::int64_t ns_per_hundredth = 10'000'000;

// Virtual wall time: each look at the clock costs `step` ns, a sleep
// passes exactly its length (plus the wake-up delay).
class VirtualTime final : public TimeSource {
public:
    std::int64_t ns = 0;  // since midnight
    std::int64_t step = 2000;
    std::int64_t wake_up_delay = 0;
    int looks = 0;
    int sleeps = 0;
    std::int64_t longest_sleep = 0;

    timespec now() override {
        ++looks;
        ns += step;
        return timespec{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
    }
    ClockFields local_fields(const timespec& time) override {
        const std::int64_t count = (static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec) /
                                   ns_per_hundredth;
        return testing::fields_of(static_cast<std::uint32_t>(count % testing::hundredths_per_day));
    }
    void sleep_for(long nanoseconds) override {
        ++sleeps;
        longest_sleep = std::max<std::int64_t>(longest_sleep, nanoseconds);
        ns += nanoseconds + wake_up_delay;
    }
};

struct ClockOnly {
    TimeOfDayService& service;
    ClockFields read_clock() { return service.read(); }
};

std::uint32_t count_of(ClockFields f) {
    return ((f.hour * 60u + f.minute) * 60u + f.second) * 100u + f.hundredths;
}

struct Pause {
    std::uint32_t start, end;  // readings, in hundredths
    std::int64_t ended_at;     // virtual ns when it returned
};

// Two pauses, with "a frame's writes" between them, from `start_ns`.
std::vector<Pause> two_pauses(bool idle, std::int64_t start_ns, int& looks, int& sleeps) {
    VirtualTime time;
    time.ns = start_ns;
    TimeOfDayService service(time, idle);
    struct Recording {
        TimeOfDayService& service;
        std::vector<std::uint32_t> readings;
        ClockFields read_clock() {
            const ClockFields f = service.read();
            readings.push_back(count_of(f));
            return f;
        }
    } platform{service, {}};
    std::vector<Pause> pauses;
    for (int i = 0; i < 2; ++i) {
        platform.readings.clear();
        service.interrupted();  // the frame's port writes
        time.ns += 5000;
        pause_for(platform, 0.1f);
        pauses.push_back({platform.readings.front(), platform.readings.back(), time.ns});
    }
    looks = time.looks;
    sleeps = time.sleeps;
    return pauses;
}

TEST(TimeOfDayService, EachPauseEndsAtTheSameReadingAsWithTheBusyWait) {
    std::mt19937_64 random(42);
    const std::int64_t ten_o_clock = 36'000LL * 1'000'000'000;
    for (int round = 0; round < 300; ++round) {
        const std::int64_t start = ten_o_clock + static_cast<std::int64_t>(random() % 3'600'000'000'000ULL);
        int busy_looks, busy_sleeps, idle_looks, idle_sleeps;
        const auto busy = two_pauses(false, start, busy_looks, busy_sleeps);
        const auto idle = two_pauses(true, start, idle_looks, idle_sleeps);
        for (int i = 0; i < 2; ++i) {
            ASSERT_EQ(idle[i].start, busy[i].start) << "the start reading is taken at once";
            ASSERT_EQ(idle[i].end, busy[i].end) << "round " << round << " pause " << i;
        }
        EXPECT_EQ(busy_sleeps, 0);
        EXPECT_LE(idle_looks, 2 * 12 * 2) << "two pauses, a look or two per hundredth";
        EXPECT_GT(busy_looks, 1000) << "the busy wait spins";
    }
}

TEST(TimeOfDayService, SleepsOnlyToTheNextBoundaryAndAnswersAfterOtherWorkAtOnce) {
    VirtualTime time;
    time.ns = 36'000LL * 1'000'000'000 + 3'000'000;  // 3 ms into a hundredth
    TimeOfDayService service(time);
    const ClockFields first = service.read();
    const ClockFields second = service.read();  // a repeat would follow: it sleeps
    EXPECT_EQ(count_of(second), count_of(first) + 1);
    EXPECT_EQ(time.sleeps, 1);
    EXPECT_LE(time.longest_sleep, ns_per_hundredth);
    service.interrupted();
    const ClockFields third = service.read();  // after other work: at once, a repeat or not
    EXPECT_EQ(count_of(third), count_of(second));
    EXPECT_EQ(time.sleeps, 1);
}

TEST(TimeOfDayService, ALateWakeUpOnlyDelaysTheEnd) {
    VirtualTime time;
    time.ns = 36'000LL * 1'000'000'000;
    time.wake_up_delay = 200'000;  // 0.2 ms
    TimeOfDayService service(time);
    ClockOnly platform{service};
    service.interrupted();
    const std::int64_t begun = time.ns;
    pause_for(platform, 0.1f);
    const std::int64_t lasted = time.ns - begun;
    EXPECT_GE(lasted, 90 * 1'000'000);
    EXPECT_LE(lasted, 111 * 1'000'000);
}

}  // namespace
}  // namespace linepattern
