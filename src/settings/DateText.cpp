// Dates as the operators write them.
#include "settings/DateText.h"

#include <QStringList>

namespace {

const QString BlankMask = QStringLiteral("  /  /    ");

bool isSeparatorPlace(qsizetype place) {
    return place == 2 || place == 5;
}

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

QString textInDateMask(const QString& text) {
    QString laid;
    qsizetype place = 0;
    for (qsizetype next = 0; next < text.size() && place < BlankMask.size();) {
        const QChar c = text[next];
        if (isSeparatorPlace(place)) {
            // The separator is written whatever comes; a typed "/" is used up by it.
            laid += u'/';
            ++place;
            if (c == u'/')
                ++next;
            continue;
        }
        if (c.isDigit()) {
            laid += c;
            ++place;
        } else if (c == u'/') {
            // A "/" where a digit is due leaves the rest of that part blank, unless it is the
            // whole text and follows a separator already.
            const qsizetype separator = place < 2 ? 2 : place < 5 ? 5 : -1;
            if (separator >= 0 && (text.size() != 1 || place == 0 || !isSeparatorPlace(place - 1))) {
                laid += BlankMask.mid(place, separator - place + 1);
                place = separator + 1;
            }
        }
        ++next;
    }
    return laid + BlankMask.mid(laid.size());
}

bool isBlankDateMask(const QString& maskText) {
    return maskText == BlankMask;
}
