// The value a numeric column stores for an amount the program sends.
#include "database/NumberColumn.h"

#include "database/SqlText.h"

#include <QByteArray>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

// A literal's exact value: digits × 10^exponent, the digits without a leading zero.
struct DecimalDigits {
    bool negative = false;
    QByteArray digits;
    int exponent = 0;
};

// Reads the text sqlNumber() writes ("-12.2425", "1e+05", "5e-05").
DecimalDigits decimalDigits(const QString& literal) {
    DecimalDigits value;
    const QByteArray text = literal.toLatin1();
    qsizetype i = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        value.negative = text[i++] == '-';
    bool fraction = false;
    for (; i < text.size() && text[i] != 'e' && text[i] != 'E'; ++i) {
        if (text[i] == '.') {
            fraction = true;
            continue;
        }
        if (fraction)
            --value.exponent;
        value.digits += text[i];
    }
    if (i < text.size())
        value.exponent += text.mid(i + 1).toInt();
    while (value.digits.size() > 1 && value.digits.startsWith('0'))
        value.digits.remove(0, 1);
    return value;
}

// Adds one to a string of decimal digits.
void increment(QByteArray& digits) {
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        if (digits[i] != '9') {
            ++digits[i];
            return;
        }
        digits[i] = '0';
    }
    digits.prepend('1');
}

double parsed(const QByteArray& text) {
    return text.toDouble();
}

// A float as the server shows it: its shortest digits, read as a double.
double floatShown(float value) {
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return parsed(QByteArray(text, result.ptr - text));
}

double powerOfTen(int exponent) {
    return std::pow(10.0, exponent);
}

} // namespace

NumberColumn NumberColumn::decimal(int precision, int scale, bool isUnsigned) {
    NumberColumn column;
    column.m_type = Type::Decimal;
    column.m_precision = precision;
    column.m_scale = scale;
    column.m_unsigned = isUnsigned;
    return column;
}

NumberColumn NumberColumn::floating(Type type, int digits, int scale, bool isUnsigned) {
    NumberColumn column;
    column.m_type = type == Type::Float ? Type::Float : Type::Double;
    if (scale >= 0 && digits > 0) {
        column.m_precision = digits;
        column.m_scale = scale;
    }
    column.m_unsigned = isUnsigned;
    return column;
}

NumberColumn NumberColumn::integer(const QString& dataType, bool isUnsigned) {
    const QString name = dataType.toLower();
    int bits = 0;
    if (name == QLatin1String("tinyint"))
        bits = 8;
    else if (name == QLatin1String("smallint"))
        bits = 16;
    else if (name == QLatin1String("mediumint"))
        bits = 24;
    else if (name == QLatin1String("int") || name == QLatin1String("integer"))
        bits = 32;
    else if (name == QLatin1String("bigint"))
        bits = 64;
    else
        return NumberColumn();
    NumberColumn column;
    column.m_type = Type::Integer;
    column.m_precision = name == QLatin1String("bigint") && isUnsigned ? 20 : -1;
    column.m_scale = 0;
    column.m_unsigned = isUnsigned;
    column.m_integerMin = isUnsigned ? 0 : -std::ldexp(1.0, bits - 1);
    column.m_integerMax = isUnsigned ? std::ldexp(1.0, bits) - 1 : std::ldexp(1.0, bits - 1) - 1;
    return column;
}

NumberColumn NumberColumn::fromSchema(const QString& dataType, const QString& columnType, const QVariant& precision,
                                      const QVariant& scale) {
    const QString type = dataType.trimmed().toLower();
    const bool isUnsigned = columnType.contains(QLatin1String("unsigned"), Qt::CaseInsensitive);
    if (type == QLatin1String("decimal") || type == QLatin1String("numeric"))
        return decimal(precision.toInt(), scale.toInt(), isUnsigned);
    if (type == QLatin1String("float") || type == QLatin1String("double") || type == QLatin1String("real") ||
        type == QLatin1String("double precision"))
        return floating(type == QLatin1String("float") ? Type::Float : Type::Double,
                        scale.isNull() ? -1 : precision.toInt(), scale.isNull() ? -1 : scale.toInt(), isUnsigned);
    return integer(type, isUnsigned);
}

QString NumberColumn::description() const {
    QString text;
    switch (m_type) {
    case Type::Unknown:
        return QStringLiteral("(desconhecido)");
    case Type::Double:
    case Type::Float:
        text = m_type == Type::Float ? QStringLiteral("FLOAT") : QStringLiteral("DOUBLE");
        if (m_scale >= 0)
            text += QStringLiteral("(%1,%2)").arg(m_precision).arg(m_scale);
        break;
    case Type::Decimal:
        text = QStringLiteral("DECIMAL(%1,%2)").arg(m_precision).arg(m_scale);
        break;
    case Type::Integer:
        text = QStringLiteral("INTEIRO [%1, %2]").arg(m_integerMin, 0, 'f', 0).arg(m_integerMax, 0, 'f', 0);
        break;
    }
    return m_unsigned ? text + QStringLiteral(" UNSIGNED") : text;
}

double NumberColumn::stored(double computed) const {
    return storedIfHeld(computed).value_or(computed);
}

bool NumberColumn::holds(double computed) const {
    return std::isfinite(computed) && storedIfHeld(computed).has_value();
}

double NumberColumn::largest() const {
    switch (m_type) {
    case Type::Unknown:
        break;
    case Type::Decimal:
        if (m_precision > 0)
            return powerOfTen(m_precision - m_scale);
        break;
    case Type::Integer:
        return std::max(std::fabs(m_integerMin), std::fabs(m_integerMax)) + 1;
    case Type::Double:
    case Type::Float:
        if (m_scale >= 0)
            return powerOfTen(m_precision - m_scale);
        if (m_type == Type::Float)
            return std::numeric_limits<float>::max();
        break;
    }
    return std::numeric_limits<double>::max();
}

std::optional<double> NumberColumn::storedIfHeld(double computed) const {
    if (!std::isfinite(computed))
        return std::nullopt;
    switch (m_type) {
    case Type::Unknown:
        return computed;
    case Type::Decimal:
        return storedDecimal(computed, m_precision, m_scale);
    case Type::Integer:
        return storedInteger(computed);
    case Type::Double:
    case Type::Float:
        return storedFloating(computed);
    }
    return computed;
}

// A literal without exponent is an exact DECIMAL; one with an exponent is a DOUBLE, which the
// server turns into its shortest digits: the very digits of the literal. Either way the
// column takes those digits rounded half away from zero to its scale.
std::optional<double> NumberColumn::storedDecimal(double computed, int precision, int scale) const {
    const DecimalDigits value = decimalDigits(sqlNumber(computed));
    QByteArray units = value.digits; // of 10^-scale
    if (value.exponent >= -scale) {
        units.append(QByteArray(value.exponent + scale, '0'));
    } else {
        const qsizetype dropped = -scale - value.exponent;
        if (units.size() <= dropped)
            units.prepend(QByteArray(dropped - units.size() + 1, '0'));
        const bool up = units.at(units.size() - dropped) >= '5';
        units.chop(dropped);
        if (up)
            increment(units);
    }
    while (units.size() > 1 && units.startsWith('0'))
        units.remove(0, 1);
    const bool zero = units == "0";
    // DECIMAL(p,s) holds at most p digits; an unsigned one refuses any negative amount, even
    // one that rounds to 0.
    if ((precision > 0 && units.size() > precision) || (value.negative && m_unsigned))
        return std::nullopt;
    if (zero)
        return 0;
    return parsed((value.negative ? QByteArray("-") : QByteArray()) + units + 'e' + QByteArray::number(-scale));
}

// An exact literal is rounded as for a DECIMAL without decimals; a DOUBLE one to the nearest
// integer, a half to the even one (rint), as the server's integer fields take a double.
std::optional<double> NumberColumn::storedInteger(double computed) const {
    double value = 0;
    if (sqlNumber(computed).contains(QLatin1Char('e'))) {
        // Rounded before the range is judged: -4e-05 goes into an unsigned column as 0.
        value = std::rint(computed);
    } else {
        if (m_unsigned && computed < 0)
            return std::nullopt;
        value = decimal(-1, 0).stored(computed);
    }
    if (value < m_integerMin || value > m_integerMax)
        return std::nullopt;
    return value == 0 ? 0 : value;
}

// The server reads the literal as a double (the amount itself). FLOAT(M,D) and DOUBLE(M,D)
// first round its decimals to D, a half to the even (rint on the fraction), and hold at most
// M digits; a FLOAT then keeps the nearest float. The value is read back as the server shows
// it: a FLOAT by the float's shortest digits, one with D decimals at D decimals.
std::optional<double> NumberColumn::storedFloating(double computed) const {
    double value = computed;
    if (m_unsigned && value < 0)
        return std::nullopt;
    if (m_scale >= 0) {
        const double whole = std::floor(value);
        const double scaleFactor = powerOfTen(m_scale);
        value = whole + std::rint((value - whole) * scaleFactor) / scaleFactor;
        const double largest = powerOfTen(m_precision - m_scale) - 1 / scaleFactor;
        if (value > largest || value < -largest)
            return std::nullopt;
    }
    double shown = value;
    if (m_type == Type::Float) {
        if (std::fabs(value) > std::numeric_limits<float>::max())
            return std::nullopt;
        const float single = static_cast<float>(value);
        shown = m_scale >= 0 ? double(single) : floatShown(single);
    }
    if (m_scale >= 0)
        shown = parsed(QByteArray::number(shown, 'f', m_scale));
    return shown;
}
