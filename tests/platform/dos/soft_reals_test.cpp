// SPDX-License-Identifier: MIT
// The software real arithmetic of the DOS build against the host's
// hardware, operation by operation, and over the driver's own values.
#include "platform/dos/soft_reals.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>

namespace {

using namespace soft_reals;

// The soft_reals routines take and return reals as raw bit patterns, so these helpers move between
// a value and its pattern without converting it: bits(1.0f) is 0x3F800000, not 1.
std::uint32_t bits(float x) { return std::bit_cast<std::uint32_t>(x); }
std::uint64_t bits(double x) { return std::bit_cast<std::uint64_t>(x); }
float single(std::uint32_t b) { return std::bit_cast<float>(b); }
double real(std::uint64_t b) { return std::bit_cast<double>(b); }

// NaNs compare by being NaNs; everything else bit for bit.
::testing::AssertionResult same(double soft, double hard) {
    // Comparing patterns also tells 0.0 from -0.0, which == would call equal, so a wrong sign on a
    // zero result fails.
    if ((std::isnan(soft) && std::isnan(hard)) || bits(soft) == bits(hard))
        return ::testing::AssertionSuccess();
    // Hexadecimal floats print every bit, so a difference in the last place stays visible.
    return ::testing::AssertionFailure() << std::hexfloat << soft << " against " << hard;
}
::testing::AssertionResult same(float soft, float hard) {
    if ((std::isnan(soft) && std::isnan(hard)) || bits(soft) == bits(hard))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << std::hexfloat << soft << " against " << hard;
}

// Gives the result in the form compare_double and compare_single use. NaN has to be tested first:
// both < and > are false for it, and it would come out as 0, equal.
int hardware_compare(double a, double b) {
    if (std::isnan(a) || std::isnan(b)) return unordered;
    return a < b ? -1 : a > b ? 1 : 0;
}

// The reading of a count of hundredths as the driver forms it, in
// software: the count to double, divided by 100, rounded to single.
float soft_reading(std::uint32_t count) {
    // There are two roundings here, one in the division and one in the narrowing: 1234 becomes the
    // double nearest 12.34, then the single nearest that.
    return single(single_from_double(divide_double(double_from_unsigned(count), bits(100.0))));
}

TEST(SoftReals, EveryReadingOfTheDayIsTheHardwaresOnSseAndOnTheX87) {
    // A day has 24 * 60 * 60 * 100 = 8,640,000 hundredths, so the last count, 8,639,999, stands
    // for 86399.99 seconds.
    for (std::uint32_t count = 0; count < 8'640'000; ++count) {
        const float soft = soft_reading(count);
        const float through_double = static_cast<float>(static_cast<double>(count) / 100.0);
        // Where long double is the x87's 80-bit format, the quotient keeps more bits before it is
        // narrowed; both routes must still end in the same single.
        const float through_extended = static_cast<float>(static_cast<long double>(count) / 100.0L);
        ASSERT_EQ(bits(soft), bits(through_double)) << count;
        ASSERT_EQ(bits(soft), bits(through_extended)) << count;
    }
}

// The pause's arithmetic on those readings: the elapsed time over a tenth
// and around midnight, and its comparisons.
TEST(SoftReals, ThePausesArithmeticOnEveryReadingIsTheHardwares) {
    // The single 0.1f widened, which is slightly more than the double 0.1; the hardware side below
    // widens the same single.
    const std::uint64_t tenth = double_from_single(bits(0.1f));
    for (std::uint32_t count = 0; count < 8'640'000; count += 1) {
        const float start = static_cast<float>(static_cast<double>(count) / 100.0);
        // The later reading is 10, 11 or 12 hundredths on, wrapping at midnight: 8,639,995 gives
        // 6, an elapsed time near -86399.89, which adding 86400 below turns into about 0.11.
        const std::uint32_t later = (count + 10 + count % 3) % 8'640'000;
        const float now = static_cast<float>(static_cast<double>(later) / 100.0);
        const std::uint64_t elapsed = subtract_double(double_from_single(bits(now)), double_from_single(bits(start)));
        const double hard = static_cast<double>(now) - static_cast<double>(start);
        ASSERT_TRUE(same(real(elapsed), hard)) << count;
        ASSERT_EQ(compare_double(elapsed, bits(0.0)), hardware_compare(hard, 0.0)) << count;
        const std::uint64_t wrapped = add_double(elapsed, bits(86400.0));
        ASSERT_TRUE(same(real(wrapped), hard + 86400.0)) << count;
        ASSERT_EQ(compare_double(elapsed, tenth), hardware_compare(hard, static_cast<double>(0.1f))) << count;
    }
}

TEST(SoftReals, ThePortSumsAndTheirRounding) {
    EXPECT_EQ(single(add_single(bits(1019.0f), bits(1.0f))), 1020.0f);
    EXPECT_EQ(round_single(bits(1019.0f)), 1019);
    EXPECT_EQ(round_single(bits(1020.0f)), 1020);
    // Quarters from -2 to 65536 include every tie at a half, and the neighbours from nextafter
    // fall just to either side of each.
    for (int quarters = -8; quarters <= 4 * 65536; ++quarters) {
        const float x = static_cast<float>(quarters) / 4.0f;
        for (const float y : {std::nextafter(x, -1e9f), x, std::nextafter(x, 1e9f)}) {
            // nearbyint follows the current rounding mode, by default to nearest with ties to
            // even: 2.5 gives 2 and 3.5 gives 4.
            ASSERT_EQ(round_single(bits(y)), static_cast<std::int32_t>(std::nearbyint(y))) << y;
            ASSERT_EQ(compare_single(bits(y), bits(0.0f)), hardware_compare(y, 0.0)) << y;
            ASSERT_EQ(compare_single(bits(y), bits(65535.5f)), hardware_compare(y, 65535.5)) << y;
        }
    }
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // NaN and values beyond 32 bits give the pattern x86 hardware stores for an invalid
    // conversion. It is written out because such a cast is undefined in C++.
    EXPECT_EQ(round_single(bits(nan)), static_cast<std::int32_t>(0x80000000u));
    EXPECT_EQ(round_single(bits(3e9f)), static_cast<std::int32_t>(0x80000000u));
    EXPECT_EQ(compare_single(bits(nan), bits(0.0f)), unordered);
}

// Random operands of every kind: normal, subnormal, zero, infinite, NaN.
template <class Bits>
Bits random_operand(std::mt19937_64& random) {
    constexpr int width = sizeof(Bits) * 8;
    const Bits any = static_cast<Bits>(random());
    switch (random() % 8) {
        // The shift clears the sign and exponent bits of the mask and the OR puts the sign back,
        // so the exponent is zero and the sign random.
        case 0: return any & (static_cast<Bits>(1) << (width - 1) | (static_cast<Bits>(random()) >> 12));  // subnormal-ish
        case 1: return static_cast<Bits>(random() % 2) << (width - 1);  // a zero
        default: return any;
    }
}

TEST(SoftReals, RandomOperationsAgreeWithTheHardware) {
    // The fixed seed repeats the same operands on each run, so a failure can be reproduced.
    std::mt19937_64 random(1989);
    for (int round = 0; round < 2'000'000; ++round) {
        const std::uint64_t a = random_operand<std::uint64_t>(random), b = random_operand<std::uint64_t>(random);
        ASSERT_TRUE(same(real(add_double(a, b)), real(a) + real(b))) << std::hex << a << " + " << b;
        ASSERT_TRUE(same(real(subtract_double(a, b)), real(a) - real(b))) << std::hex << a << " - " << b;
        ASSERT_TRUE(same(real(divide_double(a, b)), real(a) / real(b))) << std::hex << a << " / " << b;
        ASSERT_EQ(compare_double(a, b), hardware_compare(real(a), real(b)));
        // Only about one double pattern in eight lies in the normal range of a single, so this
        // mostly exercises overflow to infinity and underflow.
        ASSERT_TRUE(same(single(single_from_double(a)), static_cast<float>(real(a)))) << std::hex << a;

        const std::uint32_t x = random_operand<std::uint32_t>(random), y = random_operand<std::uint32_t>(random);
        ASSERT_TRUE(same(single(add_single(x, y)), single(x) + single(y))) << std::hex << x << " + " << y;
        ASSERT_TRUE(same(real(double_from_single(x)), static_cast<double>(single(x)))) << std::hex << x;
        ASSERT_EQ(compare_single(x, y), hardware_compare(single(x), single(y)));
        // Takes the full 32-bit range, far above the day's counts, including values with the top
        // bit set.
        const std::uint32_t u = static_cast<std::uint32_t>(random());
        ASSERT_EQ(double_from_unsigned(u), bits(static_cast<double>(u))) << u;
    }
}

}  // namespace
