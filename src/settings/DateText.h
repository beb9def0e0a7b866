// Dates as the operators write them: dd/mm/yyyy, where a day or month may have one digit.
#pragma once

#include <QDate>
#include <QString>

// The date written as day/month/year (one or two digits for day and month, four for the
// year, blanks around each part dropped), or an invalid QDate.
QDate dateFromText(const QString& text);
