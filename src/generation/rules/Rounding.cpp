// Money rounding of the graduation bonus: the 15-digit decimal form that decides where a half
// lies, the half-up rounding to cents, and the percentage of the net value.
#include "rules/Rounding.h"

#include "rules/ExtendedFloat.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

// A double's exact value as decimal digits: value = 0.d1d2d3... * 10^pointPosition.
struct ExactDecimal {
    std::string digits; // no leading zero
    int pointPosition = 0;
};

// Limbs of nine decimal digits each, least significant first, so that the digits can be read
// off directly.
class DecimalLimbs {
public:
    explicit DecimalLimbs(std::uint64_t value) {
        do {
            m_limbs.push_back(std::uint32_t(value % kBase));
            value /= kBase;
        } while (value != 0);
    }

    // factor < 2^32: a limb times it, plus the carry, stays below 2^64.
    void multiplyBy(std::uint64_t factor) {
        std::uint64_t carry = 0;
        for (std::uint32_t& limb : m_limbs) {
            const std::uint64_t product = limb * factor + carry;
            limb = std::uint32_t(product % kBase);
            carry = product / kBase;
        }
        while (carry != 0) {
            m_limbs.push_back(std::uint32_t(carry % kBase));
            carry /= kBase;
        }
    }

    void multiplyByPower(std::uint64_t base, int exponent, int chunk) {
        std::uint64_t chunkFactor = 1;
        for (int i = 0; i < chunk; ++i)
            chunkFactor *= base;
        for (; exponent >= chunk; exponent -= chunk)
            multiplyBy(chunkFactor);
        std::uint64_t rest = 1;
        for (int i = 0; i < exponent; ++i)
            rest *= base;
        multiplyBy(rest);
    }

    std::string digits() const {
        std::string text = std::to_string(m_limbs.back());
        for (std::size_t i = m_limbs.size() - 1; i-- > 0;) {
            const std::string limb = std::to_string(m_limbs[i]);
            text += std::string(9 - limb.size(), '0') + limb;
        }
        return text;
    }

private:
    static constexpr std::uint64_t kBase = 1000000000;
    std::vector<std::uint32_t> m_limbs;
};

// A finite positive double is m * 2^e with m a whole number of at most 53 bits; for e < 0 that
// is m * 5^-e / 10^-e, so its decimal expansion is finite and found with whole numbers only.
ExactDecimal exactDecimal(double magnitude) {
    int binaryExponent = 0;
    const double fraction = std::frexp(magnitude, &binaryExponent);
    const auto whole = std::uint64_t(std::ldexp(fraction, 53));
    const int exponent = binaryExponent - 53;
    DecimalLimbs number(whole);
    int decimalsBelowPoint = 0;
    if (exponent >= 0) {
        number.multiplyByPower(2, exponent, 31);
    } else {
        number.multiplyByPower(5, -exponent, 13);
        decimalsBelowPoint = -exponent;
    }
    ExactDecimal result;
    result.digits = number.digits();
    result.pointPosition = int(result.digits.size()) - decimalsBelowPoint;
    return result;
}

} // namespace

QString decimalForm15(double valor) {
    if (std::isnan(valor))
        return QStringLiteral("NAN");
    if (std::isinf(valor))
        return valor < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    if (valor == 0)
        return QStringLiteral("0");

    ExactDecimal exact = exactDecimal(std::fabs(valor));
    std::string& digits = exact.digits;
    // Half up on the exact digits: the 16th digit alone says whether the rest is half or more.
    if (digits.size() > 15) {
        const bool up = digits[15] >= '5';
        digits.resize(15);
        if (up) {
            std::size_t i = digits.size();
            while (i > 0 && digits[i - 1] == '9')
                digits[--i] = '0';
            if (i == 0) {
                digits.insert(digits.begin(), '1');
                digits.pop_back();
                ++exact.pointPosition;
            } else {
                ++digits[i - 1];
            }
        }
    }
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();

    // The choice between the two notations is made on the rounded digits: 999999999999999.9
    // becomes 1E15, a number with sixteen digits before the comma.
    const int powerOfTen = exact.pointPosition - 1; // value = d1,d2d3... * 10^powerOfTen
    std::string text = valor < 0 ? "-" : "";
    if (powerOfTen < -4 || powerOfTen > 14) {
        text += digits[0];
        if (digits.size() > 1)
            text += ',' + digits.substr(1);
        text += 'E' + std::to_string(powerOfTen);
    } else if (powerOfTen < 0) {
        text += "0," + std::string(std::size_t(-powerOfTen - 1), '0') + digits;
    } else {
        const auto wholeDigits = std::size_t(powerOfTen + 1);
        if (digits.size() <= wholeDigits) {
            text += digits + std::string(wholeDigits - digits.size(), '0');
        } else {
            text += digits.substr(0, wholeDigits) + ',' + digits.substr(wholeDigits);
        }
    }
    return QString::fromStdString(text);
}

double ArredondaValor(int posicao, double valor) {
    const QString form = decimalForm15(valor);
    const qsizetype comma = form.indexOf(QLatin1Char(','));
    if (comma < 0)
        return valor; // whole, a single digit with an exponent, infinity or NaN

    const qint64 decimals = posicao < 0 ? -qint64(posicao) : qint64(posicao);
    auto mode = ExtendedFloat::WholeRounding::NearestEven;
    if (!form.contains(QLatin1Char('E'))) {
        const QString fraction = form.mid(comma + 1);
        if (fraction.size() > decimals) {
            const QChar judged = fraction.at(qsizetype(decimals));
            if (judged >= QLatin1Char('5') && judged <= QLatin1Char('9'))
                mode = ExtendedFloat::WholeRounding::Upward;
        }
    }

    // From 343 decimals on, even the smallest denormal times 10^n is at least 2^63, so the
    // 64-bit product is already whole and the whole-number step changes nothing. What is left,
    // (valor * 10^n) / 10^n with each step rounded to 64 bits, lies within a relative 2^-62
    // of valor, far inside the half unit (2^-54 relative or more) around a double: it is
    // stored back as valor itself. Past 400 decimals the work is skipped for that reason.
    if (decimals > 400)
        return valor;
    const int n = int(decimals);
    const ExtendedFloat scale = ExtendedFloat::powerOfTen(n);
    // The product and the quotient are each rounded to 64 bits, and the quotient once more
    // to 53 when stored, as an x87 unit does: the double rounding is reproduced, not replaced
    // by a single one (why cents still come out right: see tst_rounding, halfCentsRoundUp).
    const ExtendedFloat product = ExtendedFloat::fromDouble(valor).multipliedBy(scale);
    return product.roundedToWhole(mode).dividedBy(scale).toDouble();
}

double percentageOf(double netValue, double percentage) {
    // Infinities and NaN come out as IEEE arithmetic makes them (an infinity, or NaN for
    // infinity times zero); nothing in them depends on precision.
    if (!std::isfinite(netValue) || !std::isfinite(percentage))
        return netValue * percentage / 100.0;
    const ExtendedFloat product =
        ExtendedFloat::fromDouble(netValue).multipliedBy(ExtendedFloat::fromDouble(percentage));
    return product.dividedBy(ExtendedFloat::fromWhole(100)).toDouble();
}
