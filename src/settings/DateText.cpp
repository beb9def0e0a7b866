// Dates as the operators write them.
#include "DateText.h"

#include <QStringList>

namespace {
// The whole number written in part with between minDigits and maxDigits ASCII digits once
// its blanks are dropped, or -1.
int readPart(const QString& part, qsizetype minDigits, qsizetype maxDigits) {
    const QString digits = part.trimmed();
    if (digits.size() < minDigits || digits.size() > maxDigits)
        return -1;
    for (QChar c : digits) {
        if (c < u'0' || c > u'9')
            return -1;
    }
    return digits.toInt();
}
} // namespace

QDate dateFromText(const QString& text) {
    const QStringList parts = text.split(u'/');
    if (parts.size() != 3)
        return {};
    const int day = readPart(parts[0], 1, 2);
    const int month = readPart(parts[1], 1, 2);
    const int year = readPart(parts[2], 4, 4);
    if (day < 0 || month < 0 || year < 0)
        return {};
    return QDate(year, month, day);
}
