// A short fingerprint of comissao_clie, to show that two runs (or a run and its replay)
// left the same records.
#pragma once

#include <QSqlDatabase>
#include <QString>

// "tipo/status: rows, sum of comissao, sum of cliente, sum of movimento" per kind and state,
// joined with "; "; an empty text when the query fails.
QString commissionDigest(QSqlDatabase& db);
