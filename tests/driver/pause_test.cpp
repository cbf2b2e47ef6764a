// SPDX-License-Identifier: MIT
#include "driver/pause.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "driver/fake_platform.h"

namespace linepattern {
namespace {

using testing::Event;
using testing::FakePlatform;
using testing::fields_of;
using testing::hundredths_of;
using testing::hundredths_per_day;

float reading_at(std::uint32_t count) { return reading_of(fields_of(count)); }

// The reading a clock may sleep to is the first that ends the pause: for
// every start of the day with the program's length, midnight included,
// and for other lengths from starts across the day.
TEST(PauseEnd, IsTheFirstReadingThatEndsThePause) {
    const auto first_ending = [](std::uint32_t start, float requested) {
        for (std::uint32_t ahead = 0;; ++ahead) {
            const std::uint32_t count = (start + ahead) % hundredths_per_day;
            if (pause_has_ended(reading_at(start), reading_at(count), requested)) return count;
        }
    };
    std::uint32_t mismatches = 0, first_mismatch = 0;
    for (std::uint32_t start = 0; start < hundredths_per_day; ++start) {
        if (pause_end_count(start, 0.1f) != first_ending(start, 0.1f) && mismatches++ == 0) first_mismatch = start;
    }
    EXPECT_EQ(mismatches, 0u) << "first at " << first_mismatch;
    // Past midnight: 23:59:59.95 reads 86399.953125, so the pause lasts a
    // hundredth longer, to 00:00:00.06.
    EXPECT_EQ(pause_end_count(hundredths_of(23, 59, 59, 95), 0.1f), hundredths_of(0, 0, 0, 6));
    for (const float requested : {0.0f, 0.01f, 0.05f, 0.1f, 0.25f, 1.0f, 3.7f, -1.0f}) {
        for (std::uint32_t start = 0; start < hundredths_per_day; start += 9973) {
            EXPECT_EQ(pause_end_count(start, requested), first_ending(start, requested)) << start << " " << requested;
        }
    }
}

TEST(TimeOfDay, ReadsTheDocumentedValuesToTheBit) {
    const struct {
        int h, m, s, c;
        double expected;
    } cases[] = {
        {0, 0, 0, 0, 0.0},
        {0, 0, 0, 1, 0.00999999977648258209228515625},
        {0, 0, 0, 10, 0.100000001490116119384765625},
        {18, 12, 16, 0, 65536.0},
        {23, 59, 59, 99, 86399.9921875},
        {10, 0, 0, 10, 36000.1015625},
        {10, 0, 0, 5, 36000.05078125},
        {10, 0, 0, 15, 36000.1484375},
        {10, 0, 0, 16, 36000.16015625},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(static_cast<double>(reading_at(hundredths_of(c.h, c.m, c.s, c.c))), c.expected)
            << c.h << ":" << c.m << ":" << c.s << "." << c.c;
    }
}

TEST(TimeOfDay, MakesExactlyOneRequestPerReading) {
    FakePlatform platform;
    platform.script = {hundredths_of(18, 12, 16, 0)};
    EXPECT_EQ(time_of_day(platform), 65536.0f);
    EXPECT_EQ(platform.events.size(), 1u);
}

// For every count of hundredths in a day, the reading is the float
// nearest to count / 100: its distance to count / 100 (scaled by 100,
// exact in double) is below those of both neighbours.
TEST(TimeOfDay, EveryHundredthOfTheDayReadsAsTheNearestFloat) {
    for (std::uint32_t count = 0; count < hundredths_per_day; ++count) {
        const float reading = reading_at(count);
        const double distance = std::fabs(static_cast<double>(reading) * 100.0 - count);
        const double below =
            std::fabs(static_cast<double>(std::nextafter(reading, -1.0f)) * 100.0 - count);
        const double above =
            std::fabs(static_cast<double>(std::nextafter(reading, 1e9f)) * 100.0 - count);
        ASSERT_LT(distance, below) << count;
        ASSERT_LT(distance, above) << count;
    }
}

// Runs pause_for over scripted readings; gives how many readings it took.
std::size_t readings_taken(std::vector<std::uint32_t> script, float length) {
    FakePlatform platform;
    platform.script = std::move(script);
    platform.tick = 0;  // after the script, the clock stands still
    platform.clock = platform.script.back();
    const std::size_t scripted = platform.script.size();
    pause_for(platform, length);
    const std::size_t taken = platform.count(Event::Kind::clock_read);
    EXPECT_LE(taken, scripted) << "the pause read past its script";
    return taken;
}

TEST(PauseFor, EndsAtTheFirstReadingThatReachesTheLength) {
    const float tenth = 0.1f;
    // 36000 to 36000.1015625: elapsed 0.1015625, the pause ends.
    EXPECT_EQ(readings_taken({hundredths_of(10, 0, 0, 0), hundredths_of(10, 0, 0, 10)}, tenth), 2u);
    // .05 to .15 is 0.09765625 and goes on; .16 is 0.109375 and ends it.
    EXPECT_EQ(readings_taken({hundredths_of(10, 0, 0, 5), hundredths_of(10, 0, 0, 15),
                              hundredths_of(10, 0, 0, 16), hundredths_of(10, 0, 0, 17)},
                             tenth),
              3u);
    // A requested length of 0.1 from midnight ends at 00:00:00.10, which
    // reads as exactly that length.
    EXPECT_EQ(readings_taken({0, 9, 10, 11}, tenth), 3u);
}

TEST(PauseFor, EqualityEndsThePause) {
    const std::vector<std::uint32_t> script = {hundredths_of(10, 0, 0, 0),
                                               hundredths_of(10, 0, 0, 10),
                                               hundredths_of(10, 0, 0, 11)};
    EXPECT_EQ(readings_taken(script, 0.1015625f), 2u);
    EXPECT_EQ(readings_taken(script, std::nextafter(0.1015625f, 1.0f)), 3u);
}

TEST(PauseFor, ZeroOrNegativeLengthTakesExactlyOneFurtherReading) {
    for (const float length : {0.0f, -0.0f, -1.0f, -86400.0f}) {
        const std::uint32_t at = hundredths_of(12, 0, 0, 0);
        EXPECT_EQ(readings_taken({at, at, at}, length), 2u) << length;
    }
}

TEST(PauseFor, ReadsTheRequestedLengthAfreshOnEveryPass) {
    struct ShrinkingPlatform : FakePlatform {
        float* length = nullptr;
        ClockFields read_clock() {
            if (count(Event::Kind::clock_read) == 3) *length = 0.0f;
            return FakePlatform::read_clock();
        }
    } platform;
    float length = 1000.0f;
    platform.length = &length;
    platform.tick = 0;
    pause_for(platform, length);
    // The length is read before each new reading: the fourth reading is
    // still held against 1000 s, the fifth against the new 0.
    EXPECT_EQ(platform.count(Event::Kind::clock_read), 5u);
}

// Over the hundredths of each range of the day, the share of start
// readings that an advance of exactly 0.10 s ends, in fifths.
TEST(PauseFor, AnAdvanceOfATenthEndsTheDocumentedShareOfPauses) {
    const struct {
        std::uint32_t from_seconds, to_seconds;
        int fifths;
    } ranges[] = {
        {1024, 2048, 1},   {2048, 4096, 3},   {4096, 8192, 4},  {8192, 16384, 2},
        {16384, 32768, 1}, {32768, 65536, 3}, {65536, 86400, 4},
    };
    for (const auto& range : ranges) {
        std::uint64_t ended = 0;
        const std::uint32_t first = range.from_seconds * 100;
        // The last start whose end reading still lies in the range.
        const std::uint32_t end = range.to_seconds * 100 - 10;
        for (std::uint32_t start = first; start < end; ++start) {
            ended += pause_has_ended(reading_at(start), reading_at(start + 10), 0.1f);
        }
        const std::uint64_t total = end - first;
        EXPECT_NEAR(static_cast<double>(ended) / static_cast<double>(total), range.fifths / 5.0, 1e-4)
            << "from " << range.from_seconds << " s";
    }
}

TEST(PauseFor, NineHundredthsNeverEndAndElevenAlwaysDo) {
    for (std::uint32_t start = 0; start + 11 < hundredths_per_day; ++start) {
        ASSERT_FALSE(pause_has_ended(reading_at(start), reading_at(start + 9), 0.1f)) << start;
        ASSERT_TRUE(pause_has_ended(reading_at(start), reading_at(start + 11), 0.1f)) << start;
    }
}

// Midnight: the clock starts again at 0. A pause across it still lasts its
// length, from any start reading of the day's last second.
TEST(PauseFor, APauseAcrossMidnightEndsAfterItsLength) {
    for (std::uint32_t start = hundredths_of(23, 59, 59, 0); start < hundredths_per_day; ++start) {
        FakePlatform platform;
        platform.clock = start;
        pause_for(platform, 0.1f);
        const std::uint32_t last = platform.events.back().clock;
        const std::uint32_t advance = (last + hundredths_per_day - start) % hundredths_per_day;
        EXPECT_TRUE(advance == 10 || advance == 11) << "start " << start << " advance " << advance;
    }
}

// A step back to before the pause's first reading ends it at that reading.
TEST(PauseFor, AClockSetBackBeforeTheFirstReadingEndsThePauseAtOnce) {
    const std::uint32_t start = hundredths_of(2, 30, 0, 0);
    const std::uint32_t steps_back[] = {2, 50, hundredths_of(1, 0, 0, 0), hundredths_of(2, 0, 0, 0)};
    for (const std::uint32_t step : steps_back) {
        // Start, one reading a hundredth on, then the step back.
        EXPECT_EQ(readings_taken({start, start + 1, start + 1 - step}, 0.1f), 3u) << step;
    }
}

// A smaller step back, to a reading at or after the first, lengthens the
// pause by the step: the pause still waits for 0.1 s past its first
// reading on the clock as it now reads.
TEST(PauseFor, ASmallerStepBackLengthensThePauseByTheStep) {
    const std::uint32_t start = hundredths_of(2, 30, 0, 0);
    for (const std::uint32_t step : {1u, 3u, 5u}) {
        // Five hundredths waited, then the step back, then a hundredth a reading.
        std::vector<std::uint32_t> script = {start, start + 1, start + 2, start + 3, start + 4, start + 5};
        for (std::uint32_t at = start + 5 - step; at <= start + 12; ++at) script.push_back(at);
        // It ends at the reading start + 10 or + 11 all the same (the 11th
        // or 12th reading without the step), which now comes `step`
        // readings later.
        const std::size_t taken = readings_taken(script, 0.1f);
        EXPECT_GE(taken, 11 + 1 + step) << step;
        EXPECT_LE(taken, 12 + 1 + step) << step;
    }
}

}  // namespace
}  // namespace linepattern
