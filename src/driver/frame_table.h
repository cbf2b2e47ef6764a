// SPDX-License-Identifier: MIT
// The four 16-bit frames of one cycle. A frame has no start, stop or
// parity bits: it is its sixteen bits, sent first bit first.
#pragma once

#include <cstdint>

namespace linepattern {

// Sixteen bits in sending order: the first-sent bit is the most
// significant bit of `bits`, the last-sent the least significant.
struct PatternFrame {
    std::uint16_t bits;
};

inline constexpr int bits_per_frame = 16;
inline constexpr int frames_per_cycle = 4;

inline constexpr PatternFrame frame_table[frames_per_cycle] = {
    {0xFCFF},  // 1111110011111111
    {0xFF7B},  // 1111111101111011
    {0xFFB7},  // 1111111110110111
    {0xFFCF},  // 1111111111001111
};

// Bit `position` of a frame in sending order, position 0 being sent first.
constexpr bool frame_bit(PatternFrame frame, int position) {
    return ((frame.bits >> (bits_per_frame - 1 - position)) & 1u) != 0;
}

}  // namespace linepattern
