// What a device on the wire must receive, written out here rather than
// taken from the program, so that the tests check the program against it.
#pragma once

#include <cstdint>

namespace linepattern::testing {

inline constexpr std::uint16_t frames_in_order[] = {0xFCFF, 0xFF7B, 0xFFB7, 0xFFCF};

inline constexpr std::uint64_t trace_units_per_ms = 1'000'000;  // the trace counts nanoseconds

}  // namespace linepattern::testing
