// SPDX-License-Identifier: MIT
// Real arithmetic in software, for a PC without a coprocessor or with
// NO87 set: the few IEEE 754 operations the driver uses, on the bit
// patterns of single (binary32) and double (binary64) values, rounding
// to nearest, ties to even, with results identical to the hardware's.
// Plain integer code, so that it also runs, and is checked, on the host.
#pragma once

#include <cstdint>

namespace soft_reals {

std::uint32_t add_single(std::uint32_t a, std::uint32_t b);
std::uint64_t add_double(std::uint64_t a, std::uint64_t b);
std::uint64_t subtract_double(std::uint64_t a, std::uint64_t b);
std::uint64_t divide_double(std::uint64_t a, std::uint64_t b);

std::uint64_t double_from_unsigned(std::uint32_t value);
std::uint64_t double_from_single(std::uint32_t value);
std::uint32_t single_from_double(std::uint64_t value);

// Nearest integer, ties to even; out of range or NaN gives 0x80000000,
// the x87's and SSE's "integer indefinite".
std::int32_t round_single(std::uint32_t value);

// -1, 0 or 1 for less, equal or greater; 2 when either is a NaN.
inline constexpr int unordered = 2;
int compare_single(std::uint32_t a, std::uint32_t b);
int compare_double(std::uint64_t a, std::uint64_t b);

}  // namespace soft_reals
