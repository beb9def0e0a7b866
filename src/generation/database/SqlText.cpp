// Statement text and the writing of bound values into it.
#include "database/SqlText.h"

#include "core/Errors.h"

#include <QSqlDriver>
#include <QSqlField>
#include <cmath>

// Written digit by digit: QDate::toString with a format parses that format on every call,
// and dates go into several statements per order.
QString sqlDate(const QDate& date) {
    // An invalid date becomes an empty string literal, not NULL.
    if (!date.isValid())
        return QStringLiteral("''");
    int year = date.year();
    // Twelve quotes: those at 0 and 11 stay as the literal's own, and positions 1 to 10 are
    // overwritten below.
    QString text(12, QLatin1Char('\''));
    QChar* out = text.data();
    // Digits come off the right end: 2024 puts 4 at position 4, then 2, 0 and 2, and a short year
    // gets leading zeros.
    for (int i = 4; i >= 1; --i, year /= 10)
        out[i] = QLatin1Char(char('0' + year % 10));
    out[5] = QLatin1Char('-');
    out[6] = QLatin1Char(char('0' + date.month() / 10));
    out[7] = QLatin1Char(char('0' + date.month() % 10));
    out[8] = QLatin1Char('-');
    out[9] = QLatin1Char(char('0' + date.day() / 10));
    out[10] = QLatin1Char(char('0' + date.day() % 10));
    return text;
}

QString sqlNumber(double value) {
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString sqlCodeList(const QList<qint64>& codes) {
    QString text;
    text.reserve(codes.size() * 8);
    for (const qint64 code : codes) {
        // An empty list gives an empty text, and MySQL rejects `in ()`, so the list needs at least
        // one code.
        if (!text.isEmpty())
            text += QLatin1Char(',');
        text += QString::number(code);
    }
    return text;
}

NamedStatement::NamedStatement(const QString& text) {
    QString piece;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A colon before a digit stays text ("10:30"). Quotes are not tracked, so ":name" inside a
        // quoted constant counts as a parameter too.
        if (c == QLatin1Char(':') && i + 1 < text.size() && (text.at(i + 1).isLetter() || text.at(i + 1) == '_')) {
            qsizetype end = i + 1;
            while (end < text.size() && (text.at(end).isLetterOrNumber() || text.at(end) == '_'))
                ++end;
            // Stored even when empty, as between two adjoining parameters, so that piece i always
            // precedes name i.
            m_pieces << piece;
            m_names << text.mid(i + 1, end - i - 1);
            piece.clear();
            // The loop's ++i then lands on the first character after the name.
            i = end - 1;
        } else {
            piece += c;
        }
    }
    // The text after the last parameter; without parameters it is the whole statement, so sql()
    // always finds a first piece.
    m_pieces << piece;
    // The slots start as invalid variants, which literal() takes as unbound.
    m_values.resize(m_names.size());
}

void NamedStatement::bindValue(const QString& name, const QVariant& value) {
    bool found = false;
    // No early exit: a name used twice has two slots, and both need the value.
    for (qsizetype i = 0; i < m_names.size(); ++i) {
        if (m_names.at(i) == name) {
            m_values[i] = value;
            found = true;
        }
    }
    if (!found)
        throw AppError(QStringLiteral("Parameter \"%1\" not found").arg(name));
}

static QString literal(const QVariant& value, const QString& name, const QSqlDriver& driver) {
    // Must precede the null test: an invalid variant is null as well, and a forgotten parameter
    // would be written as NULL.
    if (!value.isValid())
        throw AppError(QStringLiteral("No value given for parameter \"%1\"").arg(name));
    if (value.isNull())
        return QStringLiteral("NULL");
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return value.toString();
    case QMetaType::Double: {
        const double v = value.toDouble();
        // SQL has no literal for infinity or NaN.
        if (!std::isfinite(v))
            throw AppError(QStringLiteral("Invalid floating point value for parameter \"%1\"").arg(name));
        return sqlNumber(v);
    }
    case QMetaType::QDate:
        return sqlDate(value.toDate());
    default: {
        // Typed as a string whatever the variant holds, so the driver quotes and escapes it.
        QSqlField field(name, QMetaType(QMetaType::QString));
        field.setValue(value.toString());
        return driver.formatValue(field);
    }
    }
}

QString NamedStatement::sql(const QSqlDriver& driver) const {
    QString text = m_pieces.first();
    // Values are appended and never scanned again, so a text containing ":empresa" stays as it is.
    for (qsizetype i = 0; i < m_names.size(); ++i)
        text += literal(m_values.at(i), m_names.at(i), driver) + m_pieces.at(i + 1);
    return text;
}
