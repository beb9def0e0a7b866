// A numeric column as the server defines it, and the value it stores for an amount the
// program sends into it.
#pragma once

#include <QString>
#include <QVariant>
#include <optional>

// The server stores an amount at its column's type: a DECIMAL rounds the literal half away
// from zero to its scale, a FLOAT keeps a single-precision float, a DOUBLE the amount itself.
// stored() is that conversion, done here on the very text NamedStatement sends (sqlNumber()),
// so that what the program shows of a record is what the table holds, without reading it back.
class NumberColumn {
public:
    enum class Type {
        Unknown, // not read, or not a number type: amounts shown as computed
        Double,
        Float,
        Decimal, // also NUMERIC
        Integer, // TINYINT to BIGINT: a DECIMAL without decimals, within the type's range
    };

    // Unknown: stored() gives the amount as computed.
    NumberColumn() = default;
    // DECIMAL(precision, scale).
    static NumberColumn decimal(int precision, int scale, bool isUnsigned = false);
    // FLOAT or DOUBLE; FLOAT(M,D) and DOUBLE(M,D) pass `digits` M and `scale` D.
    static NumberColumn floating(Type type, int digits = -1, int scale = -1, bool isUnsigned = false);
    // An integer type by its name ("int", "bigint", ...).
    static NumberColumn integer(const QString& dataType, bool isUnsigned = false);
    // From information_schema.COLUMNS: DATA_TYPE, COLUMN_TYPE, NUMERIC_PRECISION and
    // NUMERIC_SCALE (NULL for a FLOAT or DOUBLE without decimals). Unknown for any other type.
    static NumberColumn fromSchema(const QString& dataType, const QString& columnType, const QVariant& precision,
                                   const QVariant& scale);

    Type type() const { return m_type; }
    int precision() const { return m_precision; }
    int scale() const { return m_scale; }
    bool isUnsigned() const { return m_unsigned; }
    // "DECIMAL(15,2)", "FLOAT", "INT UNSIGNED", "(desconhecido)".
    QString description() const;

    // The value the column holds after the program sent `computed` (as sqlNumber() writes it),
    // as the server reads it back. An amount outside the column's range is returned as it is:
    // the server refuses it (strict mode) or clips it, and either way the figure is not one
    // the table holds.
    double stored(double computed) const;
    // Whether the column holds `computed` (as sqlNumber() writes it) as stored() gives it: a
    // finite amount within its range at its scale. The server refuses any other (strict mode)
    // or clips it, and the driver sends no amount that is not finite. An unknown type holds
    // every finite amount.
    bool holds(double computed) const;
    // A magnitude that no amount of the column reaches (10^(precision - scale) for a
    // DECIMAL), and below which most do; the largest double for a DOUBLE or an unknown type.
    double largest() const;

private:
    // stored(), or nothing where the column does not hold `computed`.
    std::optional<double> storedIfHeld(double computed) const;
    std::optional<double> storedDecimal(double computed, int precision, int scale) const;
    std::optional<double> storedInteger(double computed) const;
    std::optional<double> storedFloating(double computed) const;

    Type m_type = Type::Unknown;
    int m_precision = -1; // DECIMAL: its digits; FLOAT(M,D), DOUBLE(M,D): M; -1: none
    int m_scale = -1;     // DECIMAL, FLOAT(M,D), DOUBLE(M,D): the decimals; -1: none
    bool m_unsigned = false;
    double m_integerMin = 0; // Integer: the type's range
    double m_integerMax = 0;
};
