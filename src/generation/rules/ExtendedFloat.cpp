// The 64-bit-mantissa arithmetic: products, quotients, whole-number rounding and the store to
// double, each rounded exactly once the way an IEEE unit rounds, using only 64-bit integers.
#include "rules/ExtendedFloat.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

namespace {

// Just enough of an unsigned 128-bit integer for a 64x64 product and a 66-bit quotient;
// neither GCC's __int128 nor a wide long double exists everywhere.
struct UInt128 {
    std::uint64_t hi = 0;
    std::uint64_t lo = 0;

    bool isZero() const { return hi == 0 && lo == 0; }
    int bitLength() const { return hi != 0 ? 128 - std::countl_zero(hi) : 64 - std::countl_zero(lo); }
    bool bit(int i) const { return ((i < 64 ? lo >> i : hi >> (i - 64)) & 1) != 0; }
    // Whether any of bits 0 .. i-1 is set.
    bool anyBelow(int i) const {
        if (i <= 0)
            return false;
        if (i < 64)
            return (lo & ((std::uint64_t(1) << i) - 1)) != 0;
        if (i == 64)
            return lo != 0;
        return lo != 0 || (hi & ((std::uint64_t(1) << (i - 64)) - 1)) != 0;
    }
    // Bits i .. i+63 (0 <= i < 128); the low word of the value shifted right by i.
    std::uint64_t wordAt(int i) const {
        if (i == 0)
            return lo;
        if (i < 64)
            return (lo >> i) | (hi << (64 - i));
        return hi >> (i - 64);
    }
};

UInt128 multiply(std::uint64_t a, std::uint64_t b) {
    const std::uint64_t aLo = a & 0xffffffffu, aHi = a >> 32;
    const std::uint64_t bLo = b & 0xffffffffu, bHi = b >> 32;
    const std::uint64_t ll = aLo * bLo, lh = aLo * bHi, hl = aHi * bLo, hh = aHi * bHi;
    const std::uint64_t middle = (ll >> 32) + (lh & 0xffffffffu) + (hl & 0xffffffffu);
    UInt128 r;
    r.lo = (middle << 32) | (ll & 0xffffffffu);
    r.hi = hh + (lh >> 32) + (hl >> 32) + (middle >> 32);
    return r;
}

// Nearest-even rounding: whether the kept bits grow by one, given the guard bit (the first
// bit dropped) and whether anything non-zero lies below the guard bit.
bool roundsUp(std::uint64_t kept, bool guard, bool below) {
    return guard && (below || (kept & 1) != 0);
}

// value * 2^exponent, plus something below the last bit of `value` when `sticky`, rounded to
// 64 bits. Callers pass at least 65 significant bits whenever `sticky` is set.
ExtendedFloat roundToMantissa(bool negative, const UInt128& value, int exponent, bool sticky) {
    const int length = value.bitLength();
    if (length <= 64)
        return ExtendedFloat::fromParts(negative, value.lo, exponent);
    int shift = length - 64;
    std::uint64_t kept = value.wordAt(shift);
    if (roundsUp(kept, value.bit(shift - 1), sticky || value.anyBelow(shift - 1))) {
        ++kept;
        if (kept == 0) {
            kept = std::uint64_t(1) << 63;
            ++shift;
        }
    }
    return ExtendedFloat::fromParts(negative, kept, exponent + shift);
}

// 5^n as little-endian 32-bit limbs.
std::vector<std::uint32_t> powerOfFive(int n) {
    std::vector<std::uint32_t> limbs{1};
    while (n > 0) {
        const int step = std::min(n, 13); // 5^13 still fits in 32 bits
        std::uint64_t factor = 1;
        for (int i = 0; i < step; ++i)
            factor *= 5;
        std::uint64_t carry = 0;
        for (std::uint32_t& limb : limbs) {
            const std::uint64_t product = limb * factor + carry;
            limb = std::uint32_t(product);
            carry = product >> 32;
        }
        if (carry != 0)
            limbs.push_back(std::uint32_t(carry));
        n -= step;
    }
    return limbs;
}

} // namespace

ExtendedFloat ExtendedFloat::fromDouble(double value) {
    const bool negative = std::signbit(value);
    if (value == 0 || !std::isfinite(value))
        return ExtendedFloat(negative, 0, 0);
    int binaryExponent = 0;
    const double fraction = std::frexp(std::fabs(value), &binaryExponent); // in [0.5, 1)
    const auto whole = std::uint64_t(std::ldexp(fraction, 53));            // exact: 53 bits
    return ExtendedFloat(negative, whole << 11, binaryExponent - 64);
}

ExtendedFloat ExtendedFloat::fromWhole(std::uint64_t magnitude, bool negative) {
    return fromParts(negative, magnitude, 0);
}

ExtendedFloat ExtendedFloat::fromParts(bool negative, std::uint64_t mantissa, int exponent) {
    if (mantissa == 0)
        return ExtendedFloat(negative, 0, 0);
    const int leadingZeros = std::countl_zero(mantissa);
    return ExtendedFloat(negative, mantissa << leadingZeros, exponent - leadingZeros);
}

ExtendedFloat ExtendedFloat::powerOfTen(int n) {
    n = std::clamp(n, 0, 1100);
    const std::vector<std::uint32_t> five = powerOfFive(n);
    // Top 64 bits of 5^n, then the guard bit and the rest, all read from the limbs.
    const int length = int(five.size() - 1) * 32 + (32 - std::countl_zero(five.back()));
    auto bitAt = [&five](int i) { return i >= 0 && ((five[std::size_t(i / 32)] >> (i % 32)) & 1) != 0; };
    if (length <= 64) {
        std::uint64_t whole = 0;
        for (std::size_t i = five.size(); i-- > 0;)
            whole = (whole << 32) | five[i];
        return fromParts(false, whole, n);
    }
    const int shift = length - 64;
    std::uint64_t kept = 0;
    for (int i = length - 1; i >= shift; --i)
        kept = (kept << 1) | (bitAt(i) ? 1 : 0);
    bool below = false;
    for (int i = 0; i < shift - 1 && !below; ++i)
        below = bitAt(i);
    int exponent = shift + n;
    if (roundsUp(kept, bitAt(shift - 1), below)) {
        ++kept;
        if (kept == 0) {
            kept = std::uint64_t(1) << 63;
            ++exponent;
        }
    }
    return ExtendedFloat(false, kept, exponent);
}

ExtendedFloat ExtendedFloat::multipliedBy(const ExtendedFloat& other) const {
    const bool negative = m_negative != other.m_negative;
    if (isZero() || other.isZero())
        return ExtendedFloat(negative, 0, 0);
    return roundToMantissa(negative, multiply(m_mantissa, other.m_mantissa), m_exponent + other.m_exponent, false);
}

ExtendedFloat ExtendedFloat::dividedBy(const ExtendedFloat& divisor) const {
    const bool negative = m_negative != divisor.m_negative;
    if (isZero())
        return ExtendedFloat(negative, 0, 0);
    if (divisor.isZero())
        return ExtendedFloat(negative, std::uint64_t(1) << 63, 1 << 20);
    // Long division, one quotient bit at a time: 66 bits (the whole bit and 65 below it) give
    // 64 significant bits, a guard bit and, with the remainder, everything rounding needs.
    // The running remainder stays below 2 * divisor; its 65th bit is carried apart.
    const std::uint64_t d = divisor.m_mantissa;
    std::uint64_t remainder = m_mantissa;
    bool carry = false;
    UInt128 quotient;
    for (int i = 0; i < 66; ++i) {
        const bool bit = carry || remainder >= d;
        if (bit)
            remainder -= d;
        quotient.hi = (quotient.hi << 1) | (quotient.lo >> 63);
        quotient.lo = (quotient.lo << 1) | (bit ? 1 : 0);
        carry = (remainder >> 63) != 0;
        remainder <<= 1;
    }
    return roundToMantissa(negative, quotient, m_exponent - divisor.m_exponent - 65, carry || remainder != 0);
}

ExtendedFloat ExtendedFloat::roundedToWhole(WholeRounding mode) const {
    if (isZero() || m_exponent >= 0)
        return *this;
    const int fractionBits = -m_exponent;
    std::uint64_t whole = 0;
    bool guard = false; // the half bit
    bool below = false; // anything under the half bit
    if (fractionBits < 64) {
        whole = m_mantissa >> fractionBits;
        guard = ((m_mantissa >> (fractionBits - 1)) & 1) != 0;
        below = (m_mantissa & ((std::uint64_t(1) << (fractionBits - 1)) - 1)) != 0;
    } else if (fractionBits == 64) {
        guard = true; // the mantissa's top bit is the half
        below = (m_mantissa & ~(std::uint64_t(1) << 63)) != 0;
    } else {
        below = true; // a non-zero value under one half
    }
    bool up = false;
    if (mode == WholeRounding::NearestEven)
        up = roundsUp(whole, guard, below);
    else
        up = !m_negative && (guard || below); // toward +infinity: only a positive magnitude grows
    return fromWhole(whole + (up ? 1 : 0), m_negative);
}

double ExtendedFloat::toDouble() const {
    if (isZero())
        return m_negative ? -0.0 : 0.0;
    // The last kept bit sits 52 bits under the leading one, or at 2^-1074 for denormals.
    const int lastBit = std::max(m_exponent + 11, -1074);
    const int shift = lastBit - m_exponent; // 11 or more
    std::uint64_t kept = 0;
    if (shift < 64) {
        kept = m_mantissa >> shift;
        const bool guard = ((m_mantissa >> (shift - 1)) & 1) != 0;
        const bool below = (m_mantissa & ((std::uint64_t(1) << (shift - 1)) - 1)) != 0;
        kept += roundsUp(kept, guard, below) ? 1 : 0;
    } else if (shift == 64) {
        kept = roundsUp(0, true, (m_mantissa & ~(std::uint64_t(1) << 63)) != 0) ? 1 : 0;
    }
    // kept <= 2^53 is exact as a double, and ldexp of it is exact (or infinity past the range).
    const double magnitude = std::ldexp(double(kept), lastBit);
    return m_negative ? -magnitude : magnitude;
}
