// Reading the Brazilian-Portuguese number texts that the settings put into the whole-number
// boxes. The reading is done on the decimal digits themselves rather than through a double,
// so that large codes keep every digit and a half is recognised exactly.
#include "settings/NumberText.h"

#include "core/Errors.h"

#include <limits>
#include <optional>

namespace {

// Exponents beyond this already put any non-zero mantissa far outside the qint64 range (or
// below one half), so larger ones are clamped rather than accumulated without bound.
constexpr qint64 ExponentLimit = 1000000;

bool isAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// A number text taken apart: its sign, its digits without the ",", how many of them come
// before the ",", and its exponent.
struct NumberParts {
    bool negative = false;
    QString digits;
    qsizetype integerDigits = 0;
    qint64 exponent = 0;
};

// Reads an optional sign at `i` and steps past it; whether it was "-".
bool readSign(const QString& text, qsizetype& i) {
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        return text[i++] == u'-';
    return false;
}

// Reads an exponent ("e", an optional sign, digits) at `i`, if one is there, into `exponent`;
// false when an "e" has no digits after it.
bool readExponent(const QString& text, qsizetype& i, qint64& exponent) {
    const qsizetype size = text.size();
    if (i >= size || (text[i] != u'e' && text[i] != u'E'))
        return true;
    ++i;
    const bool negativeExponent = readSign(text, i);
    if (i >= size || !isAsciiDigit(text[i]))
        return false;
    while (i < size && isAsciiDigit(text[i])) {
        exponent = std::min(exponent * 10 + (text[i].unicode() - u'0'), ExponentLimit);
        ++i;
    }
    if (negativeExponent)
        exponent = -exponent;
    return true;
}

// An optional sign, digits with at most one "," and an optional exponent, the whole text;
// empty when it is anything else.
std::optional<NumberParts> splitNumberText(const QString& text) {
    NumberParts parts;
    qsizetype i = 0;
    const qsizetype size = text.size();
    parts.negative = readSign(text, i);
    while (i < size && isAsciiDigit(text[i]))
        parts.digits += text[i++];
    parts.integerDigits = parts.digits.size();
    if (i < size && text[i] == u',') {
        ++i;
        while (i < size && isAsciiDigit(text[i]))
            parts.digits += text[i++];
    }
    if (parts.digits.isEmpty() || !readExponent(text, i, parts.exponent) || i != size)
        return std::nullopt;
    return parts;
}

// The number's magnitude rounded to a whole one, a half up; empty when it reaches 10^19.
std::optional<quint64> roundedMagnitude(const NumberParts& parts) {
    // The number is 0.<digits> x 10^point once the leading zeros are gone.
    QString digits = parts.digits;
    qint64 point = qint64(parts.integerDigits) + parts.exponent;
    qsizetype firstSignificant = 0;
    while (firstSignificant < digits.size() && digits[firstSignificant] == u'0')
        ++firstSignificant;
    if (firstSignificant == digits.size())
        return 0;
    digits.remove(0, firstSignificant);
    point -= firstSignificant;

    // With a non-zero first digit the number is at least 10^(point-1); 10^19 exceeds qint64.
    if (point > 19)
        return std::nullopt;
    if (point < 0)
        return 0;

    quint64 magnitude = 0;
    for (qint64 k = 0; k < point; ++k) {
        const int digit = k < digits.size() ? digits[k].unicode() - u'0' : 0;
        magnitude = magnitude * 10 + quint64(digit);
    }
    if (point < digits.size() && digits[point] >= u'5')
        ++magnitude;
    return magnitude;
}

// The magnitude with its sign, when a qint64 holds it.
std::optional<qint64> signedWhole(bool negative, quint64 magnitude) {
    const quint64 positiveLimit = quint64(std::numeric_limits<qint64>::max());
    if (!negative) {
        if (magnitude > positiveLimit)
            return std::nullopt;
        return qint64(magnitude);
    }
    if (magnitude > positiveLimit + 1)
        return std::nullopt;
    if (magnitude == positiveLimit + 1)
        return std::numeric_limits<qint64>::min();
    return -qint64(magnitude);
}

// Reads an optional sign, digits with at most one "," and an optional exponent, and rounds
// the number to a whole one, a half away from zero. Empty when the text is no such number
// or the result does not fit in a qint64.
std::optional<qint64> readRoundedNumber(const QString& text) {
    const std::optional<NumberParts> parts = splitNumberText(text);
    if (!parts)
        return std::nullopt;
    const std::optional<quint64> magnitude = roundedMagnitude(*parts);
    if (!magnitude)
        return std::nullopt;
    return signedWhole(parts->negative, *magnitude);
}

} // namespace

bool isWholeCodeText(const QString& text) {
    const QString trimmed = text.trimmed();
    qsizetype i = 0;
    if (i < trimmed.size() && (trimmed[i] == u'-' || trimmed[i] == u'+'))
        ++i;
    // Digits since the start or the last point: at most three before the first point, exactly
    // three after each.
    qsizetype group = 0;
    bool grouped = false;
    for (; i < trimmed.size(); ++i) {
        if (isAsciiDigit(trimmed[i])) {
            ++group;
            continue;
        }
        if (trimmed[i] != u'.' || group == 0 || (grouped ? group != 3 : group > 3))
            return false;
        grouped = true;
        group = 0;
    }
    return group > 0 && (!grouped || group == 3);
}

qint64 numberBoxValueFromText(const QString& text) {
    QString cleaned = text.trimmed();
    cleaned.remove(u'.');
    const std::optional<qint64> value = readRoundedNumber(cleaned.isEmpty() ? QStringLiteral("0") : cleaned);
    if (!value)
        throw AppError(QLatin1Char('\'') + cleaned + QLatin1String("' is not a valid floating point value"));
    return *value;
}
