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
// 2024-03-15 and worth 100 to 500; an earlier run left an open record (99) of `tipo` for each.
// With `tipo` "BONIFICACAO" sponsor 50 also has a graduation of 10 %, so that it earns a bonus
// as much as its level commission.
QString network(const QString& tipo = QStringLiteral("PEDIDO"));
// The closing as the ERP runs it, on the open records of `tipo` of order 3.
QString closing(const QString& tipo = QStringLiteral("PEDIDO"));
// The ERP writing a closed record (77) of `tipo` for sponsor 50 on order 3, as a closing that
// inserts its own records does.
QString closedRecordInserted(const QString& tipo);
constexpr qint64 ClosedOrder = 3;
constexpr qint64 Sponsor = 50;

// The keys that hold a closed and an open record, "PEDIDO" by company, "BONIFICACAO" over
// every company: a member paid twice.
QStringList keysPaidTwice(ErpTestDatabase& db);
// Sponsor 50's records of `tipo` for order 3, oldest first: "status|comissao".
QStringList closedOrderRecords(ErpTestDatabase& db, const QString& tipo = QStringLiteral("PEDIDO"));

} // namespace ErpClosing
