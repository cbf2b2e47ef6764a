// SPDX-License-Identifier: MIT
// The routines a compiler calls for real arithmetic under -msoft-float,
// the few the driver needs, on top of the software arithmetic. Compiled
// with -msoft-float itself, so that its callers and it agree on how
// reals are passed.
#include <bit>
#include <cstdint>

#include "platform/dos/soft_reals.h"

using namespace soft_reals;

namespace {

std::uint32_t bits(float x) { return std::bit_cast<std::uint32_t>(x); }
std::uint64_t bits(double x) { return std::bit_cast<std::uint64_t>(x); }
float single(std::uint32_t b) { return std::bit_cast<float>(b); }
double real(std::uint64_t b) { return std::bit_cast<double>(b); }

}  // namespace

extern "C" {

float __addsf3(float a, float b) { return single(add_single(bits(a), bits(b))); }
double __adddf3(double a, double b) { return real(add_double(bits(a), bits(b))); }
double __subdf3(double a, double b) { return real(subtract_double(bits(a), bits(b))); }
double __divdf3(double a, double b) { return real(divide_double(bits(a), bits(b))); }
double __floatunsidf(unsigned value) { return real(double_from_unsigned(value)); }
double __extendsfdf2(float value) { return real(double_from_single(bits(value))); }
float __truncdfsf2(double value) { return single(single_from_double(bits(value))); }
long lrintf(float value) { return round_single(bits(value)); }

// The comparison results the compiler expects: __gesf2 and __gtdf2 are
// negative for a NaN, __ltsf2 and __ltdf2 positive, so that each test is
// false then.
int __gesf2(float a, float b) {
    const int order = compare_single(bits(a), bits(b));
    return order == unordered ? -1 : order;
}
int __ltsf2(float a, float b) {
    const int order = compare_single(bits(a), bits(b));
    return order == unordered ? 1 : order;
}
int __ltdf2(double a, double b) {
    const int order = compare_double(bits(a), bits(b));
    return order == unordered ? 1 : order;
}
int __gtdf2(double a, double b) {
    const int order = compare_double(bits(a), bits(b));
    return order == unordered ? -1 : order;
}

}
