// The statement that selects the period's closed orders with commission-generating items.
#pragma once

#include <QDate>
#include <QString>

// A blank base-date text selects the server's current month; any other text the orders
// closed on or after `baseDate` (30/12/1899 for a date typed in part). A movement type
// above 0 selects that type only.
QString orderStatement(const QString& baseDateText, const QDate& baseDate, qint64 movementType);
