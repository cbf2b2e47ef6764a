// SPDX-License-Identifier: MIT
// What the DOS build's start-up decides and the orderly end gives back.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dos {

// Functions 11h and 10h of INT 16h, decided once at start-up.
extern bool enhanced_keyboard;

// Handle 0 was not open at start-up: it reads as empty input.
extern bool standard_input_missing;

inline constexpr std::uint16_t standard_output = 1;
inline constexpr std::uint16_t standard_error = 2;

// Writes `length` bytes of `text` to a handle.
void write_text(std::uint16_t handle, const char* text, std::size_t length);

void switch_off_break_checking();

// Gives back what start-up took (the break-checking setting), then ends
// the process with `status`.
[[noreturn]] void orderly_end(std::uint8_t status);

// A read of redirected input failed: one line on standard error, then the
// orderly end with a non-zero status, since carrying on would hide the
// failure and ending with 0 would report it as success.
[[noreturn]] void input_failed();

}  // namespace dos
