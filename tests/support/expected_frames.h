// SPDX-License-Identifier: MIT
// What a device on the wire must receive, written out here rather than
// taken from the program, so that the tests check the program against it.
#pragma once

#include <cstdint>
#include <vector>

namespace linepattern::testing {

inline constexpr std::uint16_t frames_in_order[] = {0xFCFF, 0xFF7B, 0xFFB7, 0xFFCF};

inline constexpr std::uint64_t trace_units_per_ms = 1'000'000;  // the trace counts nanoseconds

// The MCR values of `cycles` cycles: three a bit, 3,2,3 for a 1 and 1,0,1
// for a 0.
inline std::vector<int> expected_mcr(int cycles) {
    std::vector<int> values;
    for (int cycle = 0; cycle < cycles; ++cycle) {
        for (const std::uint16_t frame : frames_in_order) {
            for (int bit = 15; bit >= 0; --bit) {
                const int high = (frame >> bit) & 1 ? 3 : 1;
                values.insert(values.end(), {high, high - 1, high});
            }
        }
    }
    return values;
}

// Runs of equal values as one: what reaches a port that makes no call for
// a write that would not change its register.
inline std::vector<int> runs_as_one(const std::vector<int>& values) {
    std::vector<int> runs;
    for (const int value : values)
        if (runs.empty() || runs.back() != value) runs.push_back(value);
    return runs;
}

}  // namespace linepattern::testing
