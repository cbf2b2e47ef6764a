// SPDX-License-Identifier: MIT
#include "support/redirected_input_cases.h"

#include <gtest/gtest.h>

#include "support/expected_frames.h"

namespace linepattern::testing {

// Each cycle takes one byte, so the byte 27 in "AB\x1b" ends the third, while empty input ends the
// run in its first. The table is built once, and the reference stays valid.
const std::vector<RedirectedInputCase>& redirected_input_cases() {
    static const std::vector<RedirectedInputCase> cases = {
        {"empty", "", 1, false},
        {"escape_third", "AB\x1b", 3, true},
        {"escape_first", "\x1b", 1, true},
        {"no_escape", "AB", 3, false},  // two cycles take a byte each; the third finds the end
    };
    return cases;
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// RedirectedInputCase.
void PrintTo(const RedirectedInputCase& c, std::ostream* out) {
    *out << c.name << ": input " << ::testing::PrintToString(c.input) << ", " << c.cycles
         << (c.cycles == 1 ? " cycle" : " cycles") << ", break " << (c.break_released ? "released" : "held");
}

void expect_cycles(const std::vector<DecodedFrame>& frames, std::size_t cycles, const CycleShape& shape) {
    // Four frames make a cycle; on a wrong count ASSERT_EQ returns at once from this function,
    // though not from its caller.
    ASSERT_EQ(frames.size(), 4 * cycles);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        // The 17-bit first frame is permitted, not required.
        EXPECT_TRUE(frames[i].bits == 16 || (i == 0 && shape.first_edge_extra && frames[i].bits == 17))
            << "frame " << i << ": " << frames[i].bits << " bits";
        EXPECT_EQ(frames[i].value, frames_in_order[i % 4]) << "frame " << i;
        if (shape.device_outputs) {
            EXPECT_EQ(frames[i].outputs, frames_in_order[i % 4]) << "the device holds frame " << i;
        }
        // The last frame has no successor to measure a pause to.
        if (i + 1 == frames.size()) break;
        // Unsigned: overlapping frames would wrap to a huge pause, beyond any sensible
        // longest_pause.
        const std::uint64_t pause = frames[i + 1].first_edge - frames[i].last_edge;
        EXPECT_GE(pause, shape.shortest_pause) << "after frame " << i;
        EXPECT_LE(pause, shape.longest_pause) << "after frame " << i;
    }
}

}  // namespace linepattern::testing
