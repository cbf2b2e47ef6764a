// SPDX-License-Identifier: MIT
#include "platform/dos/soft_reals.h"

namespace soft_reals {

namespace {

// An IEEE binary format with `Mantissa` stored fraction bits.
template <int Mantissa, int Exponent>
struct Format {
    static constexpr int mantissa = Mantissa;
    // The exponent field's offset: 127 for Single, from 8 exponent bits, and 1023 for Double, from
    // 11.
    static constexpr int bias = (1 << (Exponent - 1)) - 1;
    static constexpr int max_exponent = (1 << Exponent) - 1;
    static constexpr std::uint64_t fraction_mask = (std::uint64_t{1} << Mantissa) - 1;
    static constexpr std::uint64_t hidden = std::uint64_t{1} << Mantissa;
    static constexpr std::uint64_t sign_bit = std::uint64_t{1} << (Mantissa + Exponent);
    static constexpr std::uint64_t infinity = static_cast<std::uint64_t>(max_exponent) << Mantissa;
    // Infinity's all-ones exponent with the top fraction bit set as well, which makes the pattern
    // a NaN instead of an infinity.
    static constexpr std::uint64_t quiet_nan = infinity | (hidden >> 1);
};

using Single = Format<23, 8>;
using Double = Format<52, 11>;

// Three guard bits below the significand while a result is formed.
constexpr int guard = 3;

// The exponent field as stored, still biased; the mask also drops the sign bit, which the shift
// leaves just above the field.
template <class F>
int exponent_of(std::uint64_t bits) {
    return static_cast<int>((bits >> F::mantissa) & static_cast<std::uint64_t>(F::max_exponent));
}

template <class F>
bool is_nan(std::uint64_t bits) {
    return exponent_of<F>(bits) == F::max_exponent && (bits & F::fraction_mask) != 0;
}

template <class F>
bool is_infinite(std::uint64_t bits) {
    return (bits & ~F::sign_bit) == F::infinity;
}

// Shifts right, keeping in the lowest bit whether anything was lost.
std::uint64_t shift_right_sticky(std::uint64_t value, int count) {
    if (count <= 0) return value;
    // Shifting a 64-bit value by 64 or more is undefined in C++, so a count this large is answered
    // directly: all that can remain is the sticky bit.
    if (count >= 64) return value != 0 ? 1 : 0;
    // For example, 20 (binary 10100) shifted by 3 loses binary 100, so the result is 2 with the
    // lowest bit set, 3. Rounding can then tell an exact tie from a value just above it.
    const std::uint64_t lost = value & ((std::uint64_t{1} << count) - 1);
    return (value >> count) | (lost != 0 ? 1 : 0);
}

// The position of the top set bit, counted from 0, or -1 for zero.
int highest_bit(std::uint64_t value) {
    int bit = -1;
    while (value != 0) {
        value >>= 1;
        ++bit;
    }
    return bit;
}

// The value significand * 2^(exponent - bias - mantissa - guard), with the
// significand's top bit at mantissa + guard for a normal number (below it
// only at exponent 1 or less: a subnormal), rounded and packed.
template <class F>
std::uint64_t round_and_pack(std::uint64_t sign, int exponent, std::uint64_t significand) {
    if (significand == 0) return sign;
    // Below the normal range the exponent is held at 1 and the significand moves down instead: an
    // exponent of -2 costs three places. This comes before rounding, so that a subnormal is
    // rounded once, at its final precision.
    if (exponent < 1) {
        significand = shift_right_sticky(significand, 1 - exponent);
        exponent = 1;
    }
    const std::uint64_t rest = significand & ((1u << guard) - 1);
    const std::uint64_t half = 1u << (guard - 1);
    significand >>= guard;
    // The three guard bits run from 0 to 7 with 4 as the tie. On a tie an odd significand goes up
    // and an even one stays: binary 1011 with rest 4 becomes 1100.
    if (rest > half || (rest == half && (significand & 1))) ++significand;
    // Rounding up a significand of all ones carries into the next bit. The bit shifted out here is
    // zero, so nothing needs rounding again.
    if (significand >> (F::mantissa + 1)) {
        significand >>= 1;
        ++exponent;
    }
    // Tested after the rounding carry, since that alone can push the largest finite exponent over
    // the limit.
    if (exponent >= F::max_exponent) return sign | F::infinity;
    // Without its hidden bit the result is subnormal: exponent field 0.
    const std::uint64_t field = (significand & F::hidden) ? static_cast<std::uint64_t>(exponent) : 0;
    return sign | (field << F::mantissa) | (significand & F::fraction_mask);
}

// Significand with its hidden bit, and the exponent it goes with
// (subnormals as exponent 1 without the hidden bit).
template <class F>
void unpack(std::uint64_t bits, int& exponent, std::uint64_t& significand) {
    exponent = exponent_of<F>(bits);
    significand = bits & F::fraction_mask;
    if (exponent == 0) {
        exponent = 1;
    } else {
        significand |= F::hidden;
    }
}

// Adds two bit patterns of the format. NaNs and infinities are settled first; finite operands are
// ordered by magnitude, aligned to the larger exponent, added or subtracted by sign, and handed to
// round_and_pack.
template <class F>
std::uint64_t add(std::uint64_t a, std::uint64_t b) {
    if (is_nan<F>(a) || is_nan<F>(b)) return F::quiet_nan;
    if (is_infinite<F>(a)) {
        // Infinities of opposite sign have no sum and give a NaN; otherwise the infinity in a is
        // the result, sign included.
        return is_infinite<F>(b) && ((a ^ b) & F::sign_bit) ? F::quiet_nan : a;
    }
    if (is_infinite<F>(b)) return b;
    // The larger magnitude first.
    if ((a & ~F::sign_bit) < (b & ~F::sign_bit)) {
        // With the exponent above the fraction, magnitudes compare as plain integers. After the
        // swap the alignment shift is never negative, the subtraction can't wrap below zero, and
        // the sign of a is the sign of a non-zero result.
        const std::uint64_t larger = b;
        b = a;
        a = larger;
    }
    int exponent_a, exponent_b;
    std::uint64_t significand_a, significand_b;
    unpack<F>(a, exponent_a, significand_a);
    unpack<F>(b, exponent_b, significand_b);
    significand_a <<= guard;
    // The guard bits are made before aligning, so an exponent difference of up to 3 loses nothing.
    // With a larger one, a subtraction needs at most one normalising shift, which keeps the sticky
    // bit below the rounding point.
    significand_b = shift_right_sticky(significand_b << guard, exponent_a - exponent_b);
    const std::uint64_t sign = a & F::sign_bit;
    int exponent = exponent_a;
    std::uint64_t sum;
    if (((a ^ b) & F::sign_bit) == 0) {
        // Two negative zeros come this way with a sum of 0, and round_and_pack then returns the
        // sign alone, -0.
        sum = significand_a + significand_b;
        // A carry past the top bit, as in 1.5 + 1.5: the sum moves back one place, and the
        // exponent rises to match.
        if (sum >> (F::mantissa + guard + 1)) {
            sum = shift_right_sticky(sum, 1);
            ++exponent;
        }
    } else {
        sum = significand_a - significand_b;
        if (sum == 0) return 0;  // an exact zero is +0 when rounding to nearest
        // Cancelled leading bits are shifted back in, but not past exponent 1: what still lacks
        // its top bit there is packed as a subnormal.
        while ((sum >> (F::mantissa + guard)) == 0 && exponent > 1) {
            sum <<= 1;
            --exponent;
        }
    }
    return round_and_pack<F>(sign, exponent, sum);
}

// Orders two bit patterns. NaNs must be sorted out first, because their patterns would otherwise
// compare like large numbers.
template <class F>
int compare(std::uint64_t a, std::uint64_t b) {
    if (is_nan<F>(a) || is_nan<F>(b)) return unordered;
    const std::uint64_t magnitude_a = a & ~F::sign_bit, magnitude_b = b & ~F::sign_bit;
    if (magnitude_a == 0 && magnitude_b == 0) return 0;  // +0 equals -0
    // Sign and magnitude as one ordered signed number.
    const std::int64_t key_a = (a & F::sign_bit) ? -static_cast<std::int64_t>(magnitude_a)
                                                 : static_cast<std::int64_t>(magnitude_a);
    // The magnitude leaves out the sign bit, so it fits a signed 64-bit number, and negating it
    // puts -2 below -1 although its magnitude is larger.
    const std::int64_t key_b = (b & F::sign_bit) ? -static_cast<std::int64_t>(magnitude_b)
                                                 : static_cast<std::int64_t>(magnitude_b);
    return key_a < key_b ? -1 : key_a > key_b ? 1 : 0;
}

}  // namespace

std::uint32_t add_single(std::uint32_t a, std::uint32_t b) {
    return static_cast<std::uint32_t>(add<Single>(a, b));
}

std::uint64_t add_double(std::uint64_t a, std::uint64_t b) { return add<Double>(a, b); }

// Adds b with its sign flipped. A NaN stays a NaN under the flip, and equal finite operands give
// +0.
std::uint64_t subtract_double(std::uint64_t a, std::uint64_t b) {
    return add<Double>(a, b ^ Double::sign_bit);
}

// Divides by long division on the significands, after the special operands are dealt with in
// order: NaN, infinity, then zero. The sign is the exclusive or of both signs and also applies to
// zero and infinite results.
std::uint64_t divide_double(std::uint64_t a, std::uint64_t b) {
    const std::uint64_t sign = (a ^ b) & Double::sign_bit;
    if (is_nan<Double>(a) || is_nan<Double>(b)) return Double::quiet_nan;
    const bool zero_a = (a & ~Double::sign_bit) == 0, zero_b = (b & ~Double::sign_bit) == 0;
    if (is_infinite<Double>(a)) return is_infinite<Double>(b) ? Double::quiet_nan : sign | Double::infinity;
    if (is_infinite<Double>(b)) return sign;
    if (zero_b) return zero_a ? Double::quiet_nan : sign | Double::infinity;
    // Zeros have to be gone by here: the normalising loops below shift until the hidden bit
    // appears, which for a zero would never happen.
    if (zero_a) return sign;

    int exponent_a, exponent_b;
    std::uint64_t dividend, divisor;
    unpack<Double>(a, exponent_a, dividend);
    unpack<Double>(b, exponent_b, divisor);
    // Subnormals normalised: the hidden bit at bit 52.
    while ((dividend & Double::hidden) == 0) {
        dividend <<= 1;
        --exponent_a;
    }
    while ((divisor & Double::hidden) == 0) {
        divisor <<= 1;
        --exponent_b;
    }
    // The two biases cancel in the subtraction, so one is added back: 1.0 / 1.0 gives 1023 - 1023
    // + 1023 = 1023.
    int exponent = exponent_a - exponent_b + Double::bias;
    // Brings the quotient into the range from 1 up to 2, so that the first step yields a 1. For
    // 1.0 / 1.5 the dividend doubles and the exponent drops to 1022, giving 1.33 * 2^-1.
    if (dividend < divisor) {
        dividend <<= 1;
        --exponent;
    }
    // Long division, one quotient bit a step: the quotient's top bit
    // lands at 52 + guard, and the remainder makes the sticky bit.
    std::uint64_t quotient = 0;
    for (int step = 0; step <= Double::mantissa + guard; ++step) {
        quotient <<= 1;
        // The dividend stays below twice the divisor at each step, so one subtraction is enough
        // for a quotient bit.
        if (dividend >= divisor) {
            dividend -= divisor;
            quotient |= 1;
        }
        dividend <<= 1;
    }
    if (dividend != 0) quotient |= 1;
    return round_and_pack<Double>(sign, exponent, quotient);
}

// Exact, as 32 bits fit a double's 53. For 5 the top bit is 2: the significand moves up 50 places,
// the exponent field is 1025, and the hidden bit is masked off.
std::uint64_t double_from_unsigned(std::uint32_t value) {
    if (value == 0) return 0;
    const int top = highest_bit(value);
    const std::uint64_t significand = static_cast<std::uint64_t>(value) << (Double::mantissa - top);
    return (static_cast<std::uint64_t>(top + Double::bias) << Double::mantissa) |
           (significand & Double::fraction_mask);
}

// Exact for each finite single, subnormals included, since they are normal numbers as doubles. A
// NaN keeps its sign and payload but comes out quiet.
std::uint64_t double_from_single(std::uint32_t value) {
    const std::uint64_t sign = static_cast<std::uint64_t>(value & Single::sign_bit) << 32;
    if (is_nan<Single>(value)) {
        return sign | Double::quiet_nan |
               (static_cast<std::uint64_t>(value & Single::fraction_mask) << (Double::mantissa - Single::mantissa));
    }
    if (is_infinite<Single>(value)) return sign | Double::infinity;
    int exponent = exponent_of<Single>(value);
    std::uint64_t fraction = value & Single::fraction_mask;
    if (exponent == 0) {
        if (fraction == 0) return sign;
        exponent = 1;
        // The smallest subnormal, fraction 1, takes 23 shifts and ends at exponent -22; rebiased
        // that is 874, which stands for 2^-149.
        while ((fraction & Single::hidden) == 0) {
            fraction <<= 1;
            --exponent;
        }
        // The hidden bit has to go, or it would run into the exponent field when the parts are
        // joined.
        fraction &= Single::fraction_mask;
    }
    return sign | (static_cast<std::uint64_t>(exponent - Single::bias + Double::bias) << Double::mantissa) |
           (fraction << (Double::mantissa - Single::mantissa));
}

std::uint32_t single_from_double(std::uint64_t value) {
    const std::uint64_t sign = (value & Double::sign_bit) >> 32;
    if (is_nan<Double>(value)) {
        return static_cast<std::uint32_t>(sign | Single::quiet_nan |
                                          ((value & Double::fraction_mask) >> (Double::mantissa - Single::mantissa)));
    }
    if (is_infinite<Double>(value)) return static_cast<std::uint32_t>(sign | Single::infinity);
    int exponent;
    std::uint64_t significand;
    unpack<Double>(value, exponent, significand);
    if (significand == 0) return static_cast<std::uint32_t>(sign);
    // From 52 fraction bits to 23 and the guard bits, the rest sticky.
    significand = shift_right_sticky(significand, Double::mantissa - Single::mantissa - guard);
    return static_cast<std::uint32_t>(
        round_and_pack<Single>(sign, exponent - Double::bias + Single::bias, significand));
}

std::int32_t round_single(std::uint32_t value) {
    constexpr std::int32_t indefinite = static_cast<std::int32_t>(0x80000000u);
    if (is_nan<Single>(value) || is_infinite<Single>(value)) return indefinite;
    int exponent;
    std::uint64_t significand;
    unpack<Single>(value, exponent, significand);
    // value = significand * 2^shift
    const int shift = exponent - Single::bias - Single::mantissa;
    std::uint64_t whole;
    if (shift >= 0) {
        if (shift > 8) return indefinite;  // 2^32 and beyond
        whole = significand << shift;
    } else if (-shift > Single::mantissa + 1) {
        whole = 0;  // below 0.5
    } else {
        const int fraction_bits = -shift;
        const std::uint64_t fraction = significand & ((std::uint64_t{1} << fraction_bits) - 1);
        const std::uint64_t half = std::uint64_t{1} << (fraction_bits - 1);
        whole = significand >> fraction_bits;
        // The tie rule on whole numbers: 2.5 stays 2, 3.5 becomes 4, and 0.5 goes to 0.
        if (fraction > half || (fraction == half && (whole & 1))) ++whole;
    }
    const bool negative = (value & Single::sign_bit) != 0;
    // Checked after rounding, with limits that differ by sign: -2^31 fits the result, +2^31 does
    // not.
    if (whole > (negative ? 0x80000000u : 0x7FFFFFFFu)) return indefinite;
    // Negated in 64 bits, because a magnitude of 2^31 has no positive 32-bit signed form.
    return negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(whole))
                    : static_cast<std::int32_t>(whole);
}

// Widening leaves the upper 32 bits zero, so the shared comparison works on a single's pattern
// unchanged.
int compare_single(std::uint32_t a, std::uint32_t b) { return compare<Single>(a, b); }
int compare_double(std::uint64_t a, std::uint64_t b) { return compare<Double>(a, b); }

}  // namespace soft_reals
