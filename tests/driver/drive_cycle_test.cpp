// SPDX-License-Identifier: MIT
#include "driver/drive_cycle.h"

#include <gtest/gtest.h>

#include <bit>

#include "driver/fake_platform.h"
#include "support/expected_frames.h"
#include "support/frame_decoder.h"

namespace linepattern {
namespace {

using testing::Event;
using testing::FakePlatform;
using testing::WriteLimitReached;

constexpr std::uint16_t lcr = 1019;
constexpr std::uint16_t mcr = 1020;
constexpr std::size_t writes_per_cycle = 192;
using testing::frames_in_order;

// What the driver did, cut into frames: the MCR values between pauses,
// and the clock readings of each pause.
struct Recording {
    std::vector<Event> before_first_bit;
    std::vector<std::vector<std::uint8_t>> frames;
    std::vector<std::vector<std::uint32_t>> pauses;
};

Recording cut(const std::vector<Event>& events) {
    Recording recording;
    bool in_pause = false;
    bool bits_begun = false;
    for (const Event& event : events) {
        if (event.kind == Event::Kind::clock_read) {
            if (!in_pause) recording.pauses.emplace_back();
            recording.pauses.back().push_back(event.clock);
            in_pause = true;
            continue;
        }
        if (event.kind != Event::Kind::port_write) continue;
        if (event.port == mcr) bits_begun = true;
        if (!bits_begun) {
            recording.before_first_bit.push_back(event);
            continue;
        }
        EXPECT_EQ(event.port, mcr) << "only the MCR is written once the bits have begun";
        if (in_pause || recording.frames.empty()) recording.frames.emplace_back();
        recording.frames.back().push_back(event.value);
        in_pause = false;
    }
    return recording;
}

// The frame a device takes from one frame's MCR writes, after checking
// their shape: three writes a bit, 3,2,3 for a 1 and 1,0,1 for a 0, so
// that RTS is steady across both edges of DTR.
std::uint16_t decode(const std::vector<std::uint8_t>& writes) {
    EXPECT_EQ(writes.size(), 48u);
    for (std::size_t at = 0; at + 2 < writes.size(); at += 3) {
        const bool one = writes[at] == 3 && writes[at + 1] == 2 && writes[at + 2] == 3;
        const bool zero = writes[at] == 1 && writes[at + 1] == 0 && writes[at + 2] == 1;
        EXPECT_TRUE(one || zero) << "bit " << at / 3 << " writes " << int(writes[at]) << ","
                                 << int(writes[at + 1]) << "," << int(writes[at + 2]);
    }
    testing::FrameDecoder decoder;
    decoder.mcr(0, 3);  // DTR asserted before the frame, as after every frame
    std::optional<testing::DecodedFrame> frame;
    for (std::size_t at = 0; at < writes.size(); ++at) {
        if (auto done = decoder.mcr(at + 1, writes[at])) frame = done;
    }
    EXPECT_TRUE(frame.has_value()) << "sixteen rising edges";
    return frame ? frame->value : 0;
}

Recording run_cycles(FakePlatform& platform, std::size_t cycles) {
    platform.write_limit = 1 + cycles * writes_per_cycle;
    EXPECT_THROW(drive_cycle(platform), WriteLimitReached);
    return cut(platform.events);
}

TEST(DriveCycle, SetsTheModuleValuesAndPutsTheBreakOnBeforeTheFirstBit) {
    port_address = 0;
    pause_length = 0;
    FakePlatform platform;
    const Recording recording = run_cycles(platform, 1);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(pause_length), 0x3DCCCCCDu);
    EXPECT_EQ(port_address, 1019.0f);
    ASSERT_EQ(recording.before_first_bit.size(), 1u) << "the MCR is not written before the first bit";
    EXPECT_EQ(recording.before_first_bit[0].port, lcr);
    EXPECT_EQ(recording.before_first_bit[0].value, 64);
    EXPECT_EQ(platform.events[0].kind, Event::Kind::port_write) << "the break comes first";
}

TEST(DriveCycle, SendsTheFourFramesInOrderWithAPauseAfterEach) {
    FakePlatform platform;
    const Recording recording = run_cycles(platform, 3);
    ASSERT_EQ(recording.frames.size(), 12u);
    ASSERT_EQ(recording.pauses.size(), 12u);
    for (std::size_t frame = 0; frame < recording.frames.size(); ++frame) {
        EXPECT_EQ(decode(recording.frames[frame]), frames_in_order[frame % 4]) << "frame " << frame;
        EXPECT_EQ(recording.frames[frame].back(), 3) << "the MCR holds 3 after every frame";
    }
    std::size_t lcr_writes = 0;
    for (const Event& write : platform.port_writes()) lcr_writes += write.port == lcr;
    EXPECT_EQ(lcr_writes, 1u) << "the break is put on once, not once a cycle";
}

TEST(DriveCycle, EachPauseLastsUntilTheClockHasAdvancedByItsLength) {
    FakePlatform platform;  // one hundredth per reading, from 10:00:00.00
    const Recording recording = run_cycles(platform, 1);
    ASSERT_EQ(recording.pauses.size(), 4u);
    for (const auto& readings : recording.pauses) {
        ASSERT_GE(readings.size(), 2u);
        // From 10:00 on readings are multiples of 2^-8 s: an advance of
        // 0.10 s ends a pause for three start readings in five, 0.11 s
        // always does.
        const std::uint32_t advance = readings.back() - readings.front();
        EXPECT_TRUE(advance == 10 || advance == 11) << advance;
        EXPECT_EQ(readings.size(), advance + 1u) << "no reading after the one that ends it";
    }
}

// The platform is told where each pause begins, with the length asked
// for, right before the pause's start reading, and where each stop test
// begins, right after the fourth pause: never left to guess either from
// the order of the other calls.
TEST(DriveCycle, TellsThePlatformWhereEachPauseAndEachStopTestBegins) {
    FakePlatform platform;
    run_cycles(platform, 2);
    std::size_t pauses = 0, stop_tests = 0;
    for (std::size_t i = 0; i < platform.events.size(); ++i) {
        const Event& event = platform.events[i];
        const Event* before = i > 0 ? &platform.events[i - 1] : nullptr;
        if (event.kind == Event::Kind::pause_begin) {
            ++pauses;
            EXPECT_EQ(event.length, pause_length);
            ASSERT_NE(before, nullptr);
            EXPECT_EQ(before->kind, Event::Kind::port_write) << "a pause begins after the frame's last write";
            EXPECT_EQ(before->value, 3);
            ASSERT_LT(i + 1, platform.events.size());
            EXPECT_EQ(platform.events[i + 1].kind, Event::Kind::clock_read) << "then its start reading";
        } else if (event.kind == Event::Kind::clock_read) {
            ASSERT_NE(before, nullptr);
            EXPECT_TRUE(before->kind == Event::Kind::clock_read || before->kind == Event::Kind::pause_begin)
                << "every reading belongs to a pause that the platform was told of";
        } else if (event.kind == Event::Kind::stop_test_begin) {
            ++stop_tests;
            EXPECT_EQ(pauses, 4 * stop_tests) << "once a cycle, after its fourth pause";
            ASSERT_NE(before, nullptr);
            EXPECT_EQ(before->kind, Event::Kind::clock_read);
        }
    }
    EXPECT_EQ(pauses, 8u);
    EXPECT_EQ(stop_tests, 2u);
}

}  // namespace
}  // namespace linepattern
