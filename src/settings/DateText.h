// Dates as the operators write them: dd/mm/yyyy, where a day or month may have one digit.
#pragma once

#include <QDate>
#include <QString>

// The date written as day/month/year (one or two digits for day and month, four for the
// year, blanks around each part dropped), or an invalid QDate.
QDate dateFromText(const QString& text);

// The text as the dd/mm/yyyy box lays it into its mask "  /  /    ": each digit takes the
// next free place; a "/" where a digit is due skips to the separator (as a lone first
// character too); a "/" on a separator is taken as it; anything else is dropped. Unfilled
// places stay blank.
QString textInDateMask(const QString& text);

// Whether the mask holds nothing typed: "  /  /    ".
bool isBlankDateMask(const QString& maskText);
