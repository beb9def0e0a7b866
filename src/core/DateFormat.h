// Dates and moments as the program writes them for people (its messages, the run log, the
// command's report, the CSV, the base-date box): day/month/year, as the operators read them.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

// "05/02/2021"; an invalid date gives an empty text.
QString formatDate(const QDate& date);
// "05/02/2021 19:40:02"; an invalid moment gives an empty text.
QString formatDateTime(const QDateTime& time);
