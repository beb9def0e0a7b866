// Scripts of small ERPs for the tests that set a run by batches beside a step-by-step one
// (tst_batchwalk, tst_batchwrites): the catalogue, levels and the networks they share. The rows
// themselves are ErpRows'.
#pragma once

#include "ErpRows.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

namespace BatchScript {

// The run's date, and the start of the period every order falls in (closed 2024-03-15).
extern const QDate Today;
extern const QDate RunStart;

// One commission product; graduations of 2, 5 and 8 % and one without a percentage (7).
extern const QString Catalogue;
// Levels of 5, 3 and 1 %.
extern const QString Levels;

// `codes` each sponsored by the next, the last by `top`, all with graduation `graduacao`
// unless `graduations` names another for a code.
QString chain(const QList<int>& codes, int top, const QString& graduacao, const QHash<int, QString>& graduations = {});
QList<int> codesFrom(int first, int count);

// The buyer 100 under 11 → 12 → 13, graduated 2, 5 and 8 %.
QString chainOfThree();
// Orders 1 to 5 of buyer 100, of 100 to 500.
QString fiveOrders();

} // namespace BatchScript
