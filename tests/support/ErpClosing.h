// The ERP's month closing beside a run, on a tiny network: the closing of order 3's open level
// records, and what the table must show afterwards.
#pragma once

#include "ErpTestDatabase.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace ErpClosing {

// The run's date and the start of its period.
extern const QDate Today;
extern const QDate PeriodStart;

// One level of 10 %: sponsor 50 earns on each of buyer 100's orders 1 to 5, closed on
// 2024-03-15 and worth 100 to 500; an earlier run left an open record (99) for each.
QString network();
// The closing as the ERP runs it, on the open level records of order 3.
QString closing();
constexpr qint64 ClosedOrder = 3;
constexpr qint64 Sponsor = 50;

// The keys of "PEDIDO" that hold a closed and an open record: a member paid twice.
QStringList keysPaidTwice(ErpTestDatabase& db);
// Sponsor 50's records of order 3, oldest first: "status|comissao".
QStringList closedOrderRecords(ErpTestDatabase& db);

} // namespace ErpClosing
