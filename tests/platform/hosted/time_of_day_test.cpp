// SPDX-License-Identifier: MIT
#include "platform/hosted/time_of_day.h"

#include <gtest/gtest.h>

#include <random>

#include "driver/fake_platform.h"
#include "driver/pause.h"
#include "platform/hosted/virtual_time.h"

namespace linepattern {
namespace {

using testing::ns_per_hundredth;
using testing::VirtualTime;

struct ClockOnly {
    TimeOfDayService& service;
    void begin_pause(float length) { service.begin_pause(length); }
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
        void begin_pause(float length) { service.begin_pause(length); }
        ClockFields read_clock() {
            const ClockFields f = service.read();
            readings.push_back(count_of(f));
            return f;
        }
    } platform{service, {}};
    std::vector<Pause> pauses;
    for (int i = 0; i < 2; ++i) {
        platform.readings.clear();
        time.ns += 5000;  // the frame's port writes
        pause_for(platform, 0.1f);
        pauses.push_back({platform.readings.front(), platform.readings.back(), time.ns});
    }
    looks = time.looks;
    sleeps = time.sleeps;
    return pauses;
}

// From starts through an hour, and through the last two seconds of the
// day, so that pauses cross midnight.
TEST(TimeOfDayService, EachPauseEndsAtTheSameReadingAsWithTheBusyWait) {
    std::mt19937_64 random(42);
    const std::int64_t ten_o_clock = 36'000LL * 1'000'000'000;
    const std::int64_t before_midnight = 86'398LL * 1'000'000'000;
    for (int round = 0; round < 400; ++round) {
        const std::int64_t start = round % 4 == 3
                                       ? before_midnight + static_cast<std::int64_t>(random() % 2'000'000'000ULL)
                                       : ten_o_clock + static_cast<std::int64_t>(random() % 3'600'000'000'000ULL);
        int busy_looks, busy_sleeps, idle_looks, idle_sleeps;
        const auto busy = two_pauses(false, start, busy_looks, busy_sleeps);
        const auto idle = two_pauses(true, start, idle_looks, idle_sleeps);
        for (int i = 0; i < 2; ++i) {
            ASSERT_EQ(idle[i].start, busy[i].start) << "the start reading is taken at once";
            ASSERT_EQ(idle[i].end, busy[i].end) << "round " << round << " pause " << i;
        }
        EXPECT_EQ(busy_sleeps, 0);
        EXPECT_EQ(idle_sleeps, 2) << "one sleep a pause";
        EXPECT_LE(idle_looks, 2 * 4) << "two pauses, the start, a look before the sleep and one after";
        EXPECT_GT(busy_looks, 1000) << "the busy wait spins";
    }
}

TEST(TimeOfDayService, SleepsOnceToTheTickThatEndsThePauseAndAnswersOutsideAPauseAtOnce) {
    VirtualTime time;
    time.ns = 36'000LL * 1'000'000'000 + 3'000'000;  // 3 ms into a hundredth
    TimeOfDayService service(time, true);
    const ClockFields before = service.read();  // no pause begun: at once
    EXPECT_FALSE(service.slept());
    service.read();
    EXPECT_EQ(time.sleeps, 0) << "requests outside a pause never sleep, however many follow";
    service.begin_pause(0.1f);
    const ClockFields start = service.read();  // the pause's start: at once
    EXPECT_EQ(time.sleeps, 0);
    EXPECT_FALSE(service.slept());
    EXPECT_EQ(count_of(start), count_of(before));
    const ClockFields end = service.read();  // its poll: one sleep, to the end
    EXPECT_TRUE(service.slept());
    EXPECT_EQ(time.sleeps, 1);
    EXPECT_EQ(count_of(end), pause_end_count(count_of(start), 0.1f));
    EXPECT_EQ(count_of(end), count_of(start) + 10);
    EXPECT_LT(time.ns % ns_per_hundredth, 10'000) << "woken at the tick itself";
    const ClockFields after = service.read();  // the pause is over: at once
    EXPECT_FALSE(service.slept());
    EXPECT_EQ(count_of(after), count_of(end));
    EXPECT_EQ(time.sleeps, 1);
}

// The source is told where each pause begins and where the reading that
// ends it is taken, once each, with every sleep between: what a source
// that holds a finer timer for the sleep holds it for. A pause begun
// again before it ended is still the one pause.
TEST(TimeOfDayService, TellsItsSourceWhereEachPauseBeginsAndEnds) {
    for (const bool idle : {true, false}) {
        SCOPED_TRACE(idle ? "sleeping" : "the busy wait");
        VirtualTime time;
        TimeOfDayService service(time, idle);
        ClockOnly platform{service};
        service.read();
        EXPECT_EQ(time.pauses_begun, 0) << "a request outside a pause";
        for (int pause = 1; pause <= 3; ++pause) {
            pause_for(platform, 0.1f);
            EXPECT_EQ(time.pauses_begun, pause);
            EXPECT_EQ(time.pauses_ended, pause) << "told as the reading that ends it is taken";
            service.read();
            EXPECT_EQ(time.pauses_ended, pause) << "a request after the pause";
        }
        service.begin_pause(5.0f);
        service.read();  // cut short by other work: no poll
        EXPECT_EQ(time.pauses_ended, 3);
        pause_for(platform, 0.1f);
        EXPECT_EQ(time.pauses_begun, 4) << "begun again before it ended: the one pause";
        EXPECT_EQ(time.pauses_ended, 4);
        EXPECT_EQ(time.sleeps_outside_pauses, 0);
        EXPECT_EQ(time.sleeps, idle ? 4 : 0);
    }
}

// The length the pause was begun with is the one slept to, and a new
// pause takes a new start reading even where the last one never ended.
TEST(TimeOfDayService, EachPauseSleepsToItsOwnLengthFromItsOwnStart) {
    const struct {
        float length;
        std::uint32_t lasts;  // hundredths from the start reading
    } cases[] = {{0.1f, 10}, {0.25f, 26}, {1.0f, 101}};
    for (const auto& c : cases) {
        VirtualTime time;
        time.ns = 36'000LL * 1'000'000'000;
        TimeOfDayService service(time, true);
        service.begin_pause(5.0f);
        service.read();  // a pause cut short by other work: no poll
        service.begin_pause(c.length);
        time.ns += 7 * ns_per_hundredth;
        const ClockFields start = service.read();
        const ClockFields end = service.read();
        EXPECT_EQ(time.sleeps, 1) << c.length;
        EXPECT_EQ(count_of(end), pause_end_count(count_of(start), c.length)) << c.length;
        EXPECT_NEAR(static_cast<double>(count_of(end) - count_of(start)), c.lasts, 1.0) << c.length;
    }
}

// A step of the clock during the sleep ends it; the driver decides on
// what the clock then reads. Set back to before the pause's start, the
// pause ends at once (as across midnight); set on, at the first reading
// that ends it.
TEST(TimeOfDayService, AStepOfTheClockInTheSleepEndsThePauseAsTheDriverSays) {
    const struct {
        const char* what;
        std::int64_t step;
        std::uint32_t end_after_start;  // hundredths, mod a day
    } cases[] = {
        {"an hour back", -3'600LL * 1'000'000'000, hundredths_per_day - 360'000},
        {"a second back", -1'000'000'000, hundredths_per_day - 100},
        {"an hour on", 3'600LL * 1'000'000'000, 360'000},
        {"five hundredths on", 5 * ns_per_hundredth, 10},
    };
    for (const auto& c : cases) {
        VirtualTime time;
        time.ns = 36'000LL * 1'000'000'000 + 3'000'000;
        TimeOfDayService service(time, true);
        std::vector<std::uint32_t> readings;
        struct Recording {
            TimeOfDayService& service;
            std::vector<std::uint32_t>& readings;
            void begin_pause(float length) { service.begin_pause(length); }
            ClockFields read_clock() {
                const ClockFields f = service.read();
                readings.push_back(count_of(f));
                return f;
            }
        } recording{service, readings};
        time.step_in_sleep = c.step;
        pause_for(recording, 0.1f);
        ASSERT_GE(readings.size(), 2u) << c.what;
        const std::uint32_t lasted = (readings.back() + hundredths_per_day - readings.front()) % hundredths_per_day;
        // A small step lands where the sleep then goes on to the end.
        EXPECT_NEAR(static_cast<double>(lasted), static_cast<double>(c.end_after_start), 1.0) << c.what;
        EXPECT_LE(time.sleeps, 2) << c.what;
    }
}

TEST(TimeOfDayService, ALateWakeUpOnlyDelaysTheEnd) {
    VirtualTime time;
    time.ns = 36'000LL * 1'000'000'000;
    time.wake_up_delay = 200'000;  // 0.2 ms
    TimeOfDayService service(time);
    ClockOnly platform{service};
    const std::int64_t begun = time.ns;
    pause_for(platform, 0.1f);
    const std::int64_t lasted = time.ns - begun;
    EXPECT_GE(lasted, 90 * 1'000'000);
    EXPECT_LE(lasted, 111 * 1'000'000);
}

// Where the clock reads earlier than the reading the deadline was
// reckoned from, it was set back in between: the sleep for the time left
// would last the step, so there is none.
TEST(TimeOfDayService, ASleepReckonedFromALaterReadingThanTheClocksIsNone) {
    VirtualTime time;
    const std::int64_t hour = 3'600LL * 1'000'000'000;
    const auto at = [](std::int64_t ns) {
        return timespec{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
    };
    const timespec from = at(time.ns + hour);
    EXPECT_FALSE(time.sleep_until(at(time.ns + hour + 100'000'000), from, -1));
    EXPECT_EQ(time.sleeps, 0);
    const timespec now = at(time.ns);
    time.sleep_until(at(time.ns + 100'000'000), now, -1);
    EXPECT_EQ(time.sleeps, 1) << "reckoned from a reading at or before the clock's, it sleeps";
    EXPECT_LE(time.longest_sleep, 100'000'000);
}

}  // namespace
}  // namespace linepattern
