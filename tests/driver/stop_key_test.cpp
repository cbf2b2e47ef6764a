// SPDX-License-Identifier: MIT
#include "driver/stop_key.h"

#include <gtest/gtest.h>

#include "driver/drive_cycle.h"
#include "driver/fake_platform.h"

namespace linepattern {
namespace {

using testing::Event;
using testing::FakePlatform;
using testing::ProgramEnded;

// Drives the stop-key code against a fake platform that supplies keys, input bytes and device
// information and records what the code does as a list of events. The first tests call the key
// reader or start-up alone and check the returned string, the redirection flag and the events. The
// later ones go through run_to_end, which runs start-up and then the drive cycle until the fake
// ends the program by throwing, and turns the recorded port writes into a cycle count and final
// line states. The flag input_redirected is shared by the tests: start-up sets it, so a test that
// skips start-up must set it first.
constexpr std::uint16_t lcr = 1019;
constexpr std::uint16_t mcr = 1020;
constexpr Keystroke escape_key{27, 1};
constexpr Keystroke empty_keystroke{0, 0};

// The scan code is the same for every character, because a keystroke with an ordinary nonzero code
// is told by that code alone. The cast keeps the braces from narrowing a possibly signed char.
Keystroke character(char c) { return Keystroke{static_cast<std::uint8_t>(c), 0x1E}; }

// The defaults are values no passing run leaves behind: status -1 and last_mcr 0xFF show that the
// end or the writes never came, where 0 could pass for success.
struct Outcome {
    int status = -1;
    std::size_t cycles = 0;  // frames sent / 4
    std::vector<std::uint8_t> lcr_writes;
    std::uint8_t last_mcr = 0xFF;
};

// Start-up and the drive cycle, to the end of the program.
Outcome run_to_end(FakePlatform& platform) {
    Outcome run;
    try {
        // Start-up must come first, since it decides whether the stop tests read the keyboard or
        // redirected input.
        stop_key_start_up(platform);
        drive_cycle(platform);
        ADD_FAILURE() << "the drive cycle returned";
    } catch (const ProgramEnded& ended) {
        run.status = ended.status;
    }
    std::size_t mcr_writes = 0;
    for (const Event& write : platform.port_writes()) {
        if (write.port == lcr) run.lcr_writes.push_back(write.value);
        if (write.port == mcr) {
            ++mcr_writes;
            run.last_mcr = write.value;
        }
    }
    // The division below truncates, so a run cut off at 200 writes would otherwise count as one
    // whole cycle. This is EXPECT because the fatal ASSERT forms can't be used in a function that
    // returns a value.
    EXPECT_EQ(mcr_writes % 192, 0u) << "only whole cycles are sent";
    run.cycles = mcr_writes / 192;
    return run;
}

TEST(ReadKey, GivesTheKeyStringOfEachKindOfKeystroke) {
    // A nonzero code gives a string of length 1, and a recognised extended key gives length 2 with
    // a leading 0. Codes 224 and 240 count as extended markers only with a scan code behind them:
    // {224, 72} becomes {0, 72}, the same as plain Up, while {224, 0} stays the single character
    // 224. Extended keys outside the recognised set give the empty string.
    const struct {
        const char* what;
        Keystroke key;
        KeyString expected;
    } cases[] = {
        {"Escape", escape_key, escape_string},
        {"Ctrl-[", Keystroke{27, 0x1A}, escape_string},
        {"a letter", character('A'), KeyString{1, {'A', 0}}},
        {"Ctrl-C", Keystroke{3, 0x2E}, KeyString{1, {3, 0}}},
        {"F1", Keystroke{0, 59}, KeyString{2, {0, 59}}},
        {"Up", Keystroke{0, 72}, KeyString{2, {0, 72}}},
        {"F12 (enhanced)", Keystroke{0, 134}, KeyString{2, {0, 134}}},
        {"Up on the enhanced pad", Keystroke{224, 72}, KeyString{2, {0, 72}}},
        {"code 224 typed as a character", Keystroke{224, 0}, KeyString{1, {224, 0}}},
        {"an extended key marked 240", Keystroke{240, 59}, KeyString{2, {0, 59}}},
        {"Alt-Esc", Keystroke{0, 1}, KeyString{}},
        {"Alt-A", Keystroke{0, 30}, KeyString{}},
        {"Shift-F1", Keystroke{0, 84}, KeyString{}},
    };
    for (const auto& c : cases) {
        FakePlatform platform;
        platform.keys = {c.key};
        input_redirected = false;
        EXPECT_EQ(read_key(platform), c.expected) << c.what;
        // Even a two-byte string comes from a single take, so no second call is needed to fetch
        // the scan code.
        EXPECT_EQ(platform.count(Event::Kind::keystroke_take), 1u) << c.what;
    }
}

TEST(ReadKey, NoKeyGivesTheEmptyStringWithoutWaitingOrTaking) {
    FakePlatform platform;
    input_redirected = false;
    EXPECT_EQ(read_key(platform), KeyString{});
    EXPECT_EQ(platform.count(Event::Kind::keystroke_poll), 1u);
    EXPECT_EQ(platform.count(Event::Kind::keystroke_take), 0u);
}

// Keystrokes of {0, 0} are dropped inside one call, which goes on to the next key: a single stop
// test uses up all four entries and still sees Escape.
TEST(ReadKey, EmptyKeystrokesAheadOfEscapeCostNothing) {
    FakePlatform platform;
    platform.keys = {empty_keystroke, empty_keystroke, empty_keystroke, escape_key};
    input_redirected = false;
    EXPECT_TRUE(stop_key_pressed(platform));
    EXPECT_TRUE(platform.keys.empty());
}

// Unlike {0, 0}, an unrecognised extended key uses up the call. It yields the empty string, and
// the key behind it stays queued.
TEST(ReadKey, AnUnrecognisedExtendedKeyTakesNothingMoreThatCall) {
    FakePlatform platform;
    platform.keys = {Keystroke{0, 0x99}, escape_key};
    input_redirected = false;
    EXPECT_FALSE(stop_key_pressed(platform));
    ASSERT_EQ(platform.keys.size(), 1u);
    EXPECT_TRUE(stop_key_pressed(platform)) << "the Escape behind it waits for the next test";
}

TEST(StopKeyStartUp, DecidesRedirectionFromTheDeviceInformation) {
    // Input counts as the console only when bit 7 is set together with bit 0 or bit 1. So 0x0043
    // is redirected despite its low bits, because bit 7 is clear, and 0x0084 is redirected because
    // both low bits are clear.
    const struct {
        std::uint16_t info;
        bool redirected;
    } cases[] = {
        {0x0000, true},   // a file
        {0x0043, true},   // a file, whatever its low bits
        {0x0080, true},   // a character device that is not the console
        {0x0084, true},   // the null device
        {0x0081, false},  // console input
        {0x0082, false},  // console output
        {0x0083, false},  // the console
    };
    for (const auto& c : cases) {
        FakePlatform platform;
        platform.device_word = c.info;
        stop_key_start_up(platform);
        EXPECT_EQ(input_redirected, c.redirected) << std::hex << c.info;
        ASSERT_EQ(platform.events.size(), 2u);
        EXPECT_EQ(platform.events[0].kind, Event::Kind::device_query);
        // For a device query the event's status field carries the handle asked about.
        EXPECT_EQ(platform.events[0].status, 0) << "standard input is handle 0";
        EXPECT_EQ(platform.events[1].kind, Event::Kind::break_checking_off);
    }
}

// The stop test comes at the end of a cycle and takes one key, so with three letters ahead the
// Escape is reached at the fourth test, after four cycles.
TEST(StopTest, KeysTypedAheadAreTakenOnePerCycle) {
    for (std::size_t ahead = 0; ahead < 4; ++ahead) {
        FakePlatform platform;
        for (std::size_t k = 0; k < ahead; ++k) platform.keys.push_back(character('a'));
        platform.keys.push_back(escape_key);
        const Outcome run = run_to_end(platform);
        EXPECT_EQ(run.cycles, ahead + 1) << ahead << " keys ahead";
        EXPECT_EQ(run.status, 0);
    }
}

TEST(StopTest, NeitherFunctionKeysNorCtrlCStopTheCycle) {
    FakePlatform platform;
    // Four keys that don't stop cost a cycle each, including {0, 1}, which reads as the empty
    // string; Escape ends the fifth.
    platform.keys = {Keystroke{0, 59}, Keystroke{0, 72}, Keystroke{3, 0x2E}, Keystroke{0, 1},
                     escape_key};
    const Outcome run = run_to_end(platform);
    EXPECT_EQ(run.cycles, 5u);
}

TEST(StopTest, EscapeEndsTheCycleReleasingTheBreak) {
    FakePlatform platform;
    platform.keys = {escape_key};
    const Outcome run = run_to_end(platform);
    EXPECT_EQ(run.cycles, 1u) << "an Escape typed before the start ends after one cycle";
    EXPECT_EQ(run.status, 0);
    // 64 puts the break on once, before the first cycle, and 0 releases it at the end; cycles in
    // between don't write lcr again.
    EXPECT_EQ(run.lcr_writes, (std::vector<std::uint8_t>{64, 0}));
    EXPECT_EQ(run.last_mcr, 3);
    EXPECT_EQ(platform.events.back().kind, Event::Kind::end);
    const Event& release = platform.events[platform.events.size() - 2];
    EXPECT_EQ(release.port, lcr) << "the release is the last write";
}

TEST(StopTest, EscapeDuringACycleDoesNotCutItShort) {
    // During frame 2, and during the fourth pause (after the cycle's last write).
    for (const std::size_t after_write : {60u, 193u}) {
        FakePlatform platform;
        platform.arrivals = {{after_write, escape_key}};
        const Outcome run = run_to_end(platform);
        EXPECT_EQ(run.cycles, 1u) << after_write;
        EXPECT_EQ(run.lcr_writes, (std::vector<std::uint8_t>{64, 0}));
    }
}

TEST(StopTest, NoKeyMeansTheNextCycleFollowsAtOnce) {
    FakePlatform platform;
    platform.arrivals = {{1 + 3 * 192, escape_key}};  // after the third cycle's last bit
    const Outcome run = run_to_end(platform);
    EXPECT_EQ(run.cycles, 3u);
    // Each stop test is one poll; the first write of a cycle follows it
    // directly, with nothing (no clock reading) between.
    for (std::size_t i = 0; i + 1 < platform.events.size(); ++i) {
        if (platform.events[i].kind != Event::Kind::keystroke_poll) continue;
        const Event& next = platform.events[i + 1];
        EXPECT_TRUE(next.kind == Event::Kind::port_write || next.kind == Event::Kind::keystroke_take);
    }
}

TEST(RedirectedInput, OneBytePerCycleAndOnly27Stops) {
    const struct {
        std::deque<std::uint8_t> bytes;
        std::size_t cycles;
        std::vector<std::uint8_t> lcr_writes;  // 64 alone: the end of input
    } cases[] = {
        {{65, 66, 27}, 3, {64, 0}},
        {{27, 65}, 1, {64, 0}},
        {{0, 0, 0}, 4, {64}},
        {{}, 1, {64}},
        {{0x9B, 0xFF, 26}, 4, {64}},
    };
    for (const auto& c : cases) {
        FakePlatform platform;
        platform.device_word = 0;  // a file
        platform.input = c.bytes;
        platform.keys = {escape_key};  // the keyboard is not read
        const Outcome run = run_to_end(platform);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.cycles, c.cycles) << c.bytes.size() << " bytes";
        EXPECT_EQ(run.lcr_writes, c.lcr_writes);
        EXPECT_EQ(run.last_mcr, 3);
        EXPECT_EQ(platform.count(Event::Kind::keystroke_poll), 0u);
        // The read that finds the end of input is counted too, which is why an empty input still
        // shows one read and one cycle.
        EXPECT_EQ(platform.count(Event::Kind::input_read), c.cycles);
    }
}

// The platform hears each stop test begin before its key is read, and a
// platform that ends the run there (a count of cycles) ends it as Escape
// does, with no key or byte read at that test, whatever input holds.
TEST(StopTest, APlatformThatEndsTheRunAtAStopTestEndsItAsEscapeDoes) {
    const struct {
        const char* what;
        std::uint16_t device_word;
        std::deque<std::uint8_t> bytes;
        std::deque<Keystroke> keys;
    } cases[] = {
        {"the keyboard, a key waiting", 0x83, {}, {character('a'), character('b'), character('c')}},
        {"redirected input, bytes left", 0, {65, 66, 67}, {}},
    };
    for (const auto& c : cases) {
        FakePlatform platform;
        platform.device_word = c.device_word;
        platform.input = c.bytes;
        platform.keys = c.keys;
        // Three keys or bytes are supplied, so one is still unread when the third stop test ends
        // the run.
        platform.end_run_at_stop_test = 3;
        const Outcome run = run_to_end(platform);
        EXPECT_EQ(run.status, 0) << c.what;
        EXPECT_EQ(run.cycles, 3u) << c.what;
        EXPECT_EQ(run.lcr_writes, (std::vector<std::uint8_t>{64, 0})) << c.what << ": the break released";
        EXPECT_EQ(platform.count(Event::Kind::stop_test_begin), 3u) << c.what;
        // Only one of the two counts is nonzero in a case, so the sum serves both input sources.
        EXPECT_EQ(platform.count(Event::Kind::keystroke_take) + platform.count(Event::Kind::input_read), 2u)
            << c.what << ": a key at each of the first two tests, none at the third";
        for (std::size_t i = 0; i < platform.events.size(); ++i) {
            const Event::Kind kind = platform.events[i].kind;
            if (kind != Event::Kind::keystroke_poll && kind != Event::Kind::input_read) continue;
            // Guards the i - 1 below, which would wrap around if the first event were a poll or a
            // read.
            ASSERT_GT(i, 0u);
            EXPECT_EQ(platform.events[i - 1].kind, Event::Kind::stop_test_begin)
                << c.what << ": the key is read right after the platform hears the stop test begin";
        }
    }
}

}  // namespace
}  // namespace linepattern
