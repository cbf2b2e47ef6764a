// SPDX-License-Identifier: MIT
// Register writes per second within a frame, from a guest's trace of one
// cycle, for the guests' figures.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "support/expected_frames.h"
#include "support/vcd_reader.h"

namespace linepattern::testing {

// 45 register writes lie between a frame's first and last rising edge of
// DTR. The frames are cut every sixteen bits, not at rests: on a busy
// machine a rest within a frame, over USB above all, can be as long as
// a pause.
inline double writes_per_second(const std::string& vcd_text) {
    const Vcd vcd = parse_vcd(vcd_text);
    EXPECT_TRUE(vcd.errors.empty());
    const auto frames = decode_frames(vcd, 0);
    EXPECT_EQ(frames.size(), 4u) << "one cycle";
    double total = 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].value, frames_in_order[i % 4]) << "frame " << i;
        total += 45.0 / (static_cast<double>(frames[i].last_edge - frames[i].first_edge) / 1e9);
    }
    return frames.empty() ? 0 : total / static_cast<double>(frames.size());
}

}  // namespace linepattern::testing
