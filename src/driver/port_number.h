// SPDX-License-Identifier: MIT
// Conversion of a real port address into the port number of one write.
#pragma once

#include <cstdint>

namespace linepattern {

inline constexpr std::uint16_t largest_port_number = 0xFFFF;

// Rounds to the nearest integer, halves to even. A result from 0 to
// 65535 is the port number itself; anything below gives 0 and anything
// above gives 65535, and a NaN gives 0. It saturates rather than wraps
// so that an address out of range can never alias a low port number
// (the interrupt controller, the DMA controller) by accident.
//
// The rounding is the FPU's own conversion (CVTSS2SI on SSE, FISTP on
// the x87) in its default mode, round to nearest even, which nothing in
// the program changes; with -fno-math-errno the compiler emits it inline,
// as the bit clock calls this before every single write.
inline std::uint16_t to_port_number(float address) {
    // 65535.5 would round to 65536; everything below it stays in range.
    if (address >= 0.0f && address < 65535.5f) [[likely]] {
        return static_cast<std::uint16_t>(__builtin_lrintf(address));
    }
    return address >= 65535.5f ? largest_port_number : 0;  // 0 for negatives and NaN
}

}  // namespace linepattern
