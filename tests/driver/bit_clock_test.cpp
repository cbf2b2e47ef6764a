// SPDX-License-Identifier: MIT
#include "driver/bit_clock.h"

#include <gtest/gtest.h>

#include "driver/fake_platform.h"
#include "support/expected_frames.h"

namespace linepattern {
namespace {

using testing::Event;
using testing::FakePlatform;

// Runs the bit and frame senders on a recording platform and compares the bytes that reach the
// port. values_written checks the port of each write as it collects them, so most tests compare
// values alone. The fixture sets the shared port_address before each of its tests, because one of
// them changes it midway. The last test needs no platform: it holds the frame table against the
// positions of its zero bits.
std::vector<std::uint8_t> values_written(const FakePlatform& platform) {
    std::vector<std::uint8_t> values;
    for (const Event& write : platform.port_writes()) {
        EXPECT_EQ(write.port, 1020) << "every bit is written to the MCR";
        values.push_back(write.value);
    }
    return values;
}

class BitClock : public ::testing::Test {
protected:
    void SetUp() override { port_address = 1019.0f; }
    FakePlatform platform;
};

TEST_F(BitClock, OneBitPulsesDtrWithRtsAsserted) {
    send_one_bit(platform);
    // Bit 0 of the MCR is DTR and bit 1 is RTS, so 3, 2, 3 lowers and raises DTR while RTS stays
    // set.
    EXPECT_EQ(values_written(platform), (std::vector<std::uint8_t>{3, 2, 3}));
}

TEST_F(BitClock, ZeroBitPulsesDtrWithRtsDeasserted) {
    send_zero_bit(platform);
    EXPECT_EQ(values_written(platform), (std::vector<std::uint8_t>{1, 0, 1}));
}

TEST_F(BitClock, FrameIsSentFirstBitFirstWithoutAnythingBetweenBits) {
    // 0xFCFF is 1111 1100 1111 1111, sent from the top bit down, so the zeros go out seventh and
    // eighth.
    send_frame(platform, PatternFrame{0xFCFF});
    const std::vector<std::uint8_t> expected = {
        3, 2, 3, 3, 2, 3, 3, 2, 3, 3, 2, 3, 3, 2, 3, 3, 2, 3,  // bits 1-6
        1, 0, 1, 1, 0, 1,                                      // bits 7, 8: RTS stays low
        3, 2, 3, 3, 2, 3, 3, 2, 3, 3, 2, 3, 3, 2, 3, 3, 2, 3, 3, 2, 3, 3, 2, 3};
    EXPECT_EQ(values_written(platform), expected);
    EXPECT_EQ(platform.count(Event::Kind::clock_read), 0u);
}

// The port number is formed from port_address at every write, not once.
TEST_F(BitClock, FormsThePortNumberAnewForEveryWrite) {
    send_one_bit(platform);
    // Writes go one above port_address: three to 1020 before this change, three to 0x2FC after it.
    port_address = 0x2FB;
    send_zero_bit(platform);
    const auto writes = platform.port_writes();
    ASSERT_EQ(writes.size(), 6u);
    EXPECT_EQ(writes[2].port, 1020);
    EXPECT_EQ(writes[3].port, 0x2FC);
}

TEST(FrameTable, HoldsTheFourFramesWithTwoZeroBitsEach) {
    const auto& expected = testing::frames_in_order;
    const int zero_positions[][2] = {{7, 8}, {9, 14}, {10, 13}, {11, 12}};  // 1 = first sent
    for (int frame = 0; frame < frames_per_cycle; ++frame) {
        EXPECT_EQ(frame_table[frame].bits, expected[frame]);
        for (int position = 1; position <= bits_per_frame; ++position) {
            const bool zero = position == zero_positions[frame][0] ||
                              position == zero_positions[frame][1];
            // Positions count from 1 but frame_bit from 0: position 7 is index 6.
            EXPECT_EQ(frame_bit(frame_table[frame], position - 1), !zero)
                << "frame " << frame + 1 << " bit " << position;
        }
    }
}

}  // namespace
}  // namespace linepattern
