// A binary floating number with a 64-bit mantissa, worked out in plain integers. The bonus
// arithmetic was designed around the x87 extended format; doing the same operations here
// gives the same amounts bit for bit under any compiler, whatever its long double is.
// The exponent range is wider than the x87 one; the amounts the program handles stay far
// inside both, so no overflow or underflow of the extended format needs to be mimicked.
#pragma once

#include <cstdint>

class ExtendedFloat {
public:
    enum class WholeRounding { NearestEven, Upward };

    // Zero.
    ExtendedFloat() = default;

    // Exact: every finite double fits in 64 bits of mantissa. Not for infinities or NaN.
    static ExtendedFloat fromDouble(double value);
    // Exact: a whole number below 2^64.
    static ExtendedFloat fromWhole(std::uint64_t magnitude, bool negative = false);
    // Exact: ±mantissa * 2^exponent, for any mantissa below 2^64.
    static ExtendedFloat fromParts(bool negative, std::uint64_t mantissa, int exponent);
    // 10^n: exact up to 10^27, the nearest 64-bit-mantissa number (ties to even) above that.
    // n runs from 0 to 1100, more than the rounding ever needs; others are clamped to that.
    static ExtendedFloat powerOfTen(int n);

    // Products and quotients rounded once to the nearest 64-bit mantissa, ties to even.
    ExtendedFloat multipliedBy(const ExtendedFloat& other) const;
    // A zero divisor gives a value too large for any double (infinity once stored).
    ExtendedFloat dividedBy(const ExtendedFloat& divisor) const;
    // The whole number nearest (ties to even), or the smallest not below (toward +infinity).
    // A negative value that becomes zero keeps its sign, as IEEE arithmetic does.
    ExtendedFloat roundedToWhole(WholeRounding mode) const;
    // The nearest double, ties to even, denormals included; infinity beyond its range.
    double toDouble() const;

    bool isZero() const { return m_mantissa == 0; }
    bool isNegative() const { return m_negative; }
    // The value is mantissa() * 2^exponent(); a non-zero mantissa has its bit 63 set.
    std::uint64_t mantissa() const { return m_mantissa; }
    int exponent() const { return m_exponent; }

private:
    ExtendedFloat(bool negative, std::uint64_t mantissa, int exponent)
        : m_negative(negative), m_mantissa(mantissa), m_exponent(exponent) {}

    bool m_negative = false;
    std::uint64_t m_mantissa = 0;
    int m_exponent = 0;
};
