// The figures of one run as the operator reads them, in Brazilian Portuguese: the period,
// the orders, the records per kind with their sums, the replaced and kept records, the
// failures with their messages and how the run ended. The run log's entry and the
// command's report both print these lines, so the two always say the same.
#pragma once

#include "run/RunSummary.h"

#include <QString>
#include <QStringList>

// One line per figure; a failure's message follows its count, indented. The messages, which
// come from the server or the client library, are scrubbed of `password` (PasswordScrub).
QStringList runFigureLines(const RunSummary& summary, const QString& password);
// An amount with two decimals in the Brazilian form: "1.234,56".
QString amountText(double amount);
// How the run ended, in one phrase (with the reason, scrubbed of `password`, when there is one).
QString outcomeText(const RunSummary& summary, const QString& password);

// The period a run walks, from `since` on (null: the server's current month), in the words the
// sentence needs.
enum class PeriodWords {
    Caption,      // after "Período: ": "mês corrente do servidor", "desde 05/02/2021"
    ClosedOrders, // "pedidos encerrados no mês corrente do servidor", "pedidos encerrados desde 05/02/2021"
    Outside,      // an order outside "o mês corrente do servidor", outside "encerrados desde 05/02/2021"
};
QString periodText(const QDate& since, PeriodWords words = PeriodWords::Caption);
