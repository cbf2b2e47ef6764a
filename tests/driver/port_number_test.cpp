// SPDX-License-Identifier: MIT
#include "driver/port_number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace linepattern {
namespace {

// Checks the conversion of a float address to a 16-bit port number in two ways. A table spells out
// the results for ties, both ends of the range, infinities and NaN; a sweep across the range then
// takes its expected values from std::nearbyint.
struct Case {
    float address;
    std::uint16_t port;
};

TEST(ToPortNumber, RoundsHalvesToEvenAndSaturatesOutsideTheRange) {
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {1019.0f, 1019},   {1020.0f, 1020},   {0.0f, 0},          {-0.0f, 0},
        {0.5f, 0},         {1.5f, 2},         {2.5f, 2},          {3.5f, 4},
        {1019.5f, 1020},   {1020.5f, 1020},   {1021.5f, 1022},    {0.49999997f, 0},
        {0.50000006f, 1},  {1.4999999f, 1},   {65534.5f, 65534},  {65535.0f, 65535},
        {65535.5f, 65535}, {65536.0f, 65535}, {1e9f, 65535},      {inf, 65535},
        {-0.5f, 0},        {-1.0f, 0},        {-65536.0f, 0},     {-inf, 0},
        {std::numeric_limits<float>::quiet_NaN(), 0},
        {std::numeric_limits<float>::denorm_min(), 0},
        {8388607.5f, 65535},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(to_port_number(c.address), c.port) << "address " << c.address;
    }
}

// Every quarter step in range, and the floats on either side of each half,
// against the library's round-to-nearest-even.
TEST(ToPortNumber, AgreesWithNearestEvenAcrossTheRange) {
    // The largest count, 262140, fits a float's 24-bit significand, so each quarter, and with it
    // each tie, is exact.
    for (int quarters = 0; quarters <= 4 * 65535; ++quarters) {
        const float exact = static_cast<float>(quarters) / 4.0f;
        for (const float x : {std::nextafter(exact, 0.0f), exact, std::nextafter(exact, 1e6f)}) {
            // nearbyint follows the current rounding mode, by default nearest-even. The float just
            // above 65535 still rounds to 65535, so the cast below fits.
            const float expected = std::nearbyint(x);
            ASSERT_EQ(to_port_number(x), static_cast<std::uint16_t>(expected)) << "x = " << x;
        }
    }
}

}  // namespace
}  // namespace linepattern
