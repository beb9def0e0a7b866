// Statements run on a connection the caller was handed (the run's claim, the cluster's
// questions, the period's checks), failing as the session's own do: through the watch of the
// connection they run on (StatementWatch), which tells a server that fell silent and a cluster
// node's failures, wherever the connection is a session's.
#pragma once

#include "core/Errors.h"

#include <QSqlQuery>
#include <QString>

class QSqlDatabase;
class QSqlError;

// Runs `sql` on `query`: false when it failed, the failure then noted by the connection's watch.
bool tryExec(QSqlQuery& query, const QString& sql);
// Runs the prepared `query`, the same way.
bool tryExec(QSqlQuery& query);
// The failure of the statement `query` last ran, as the DatabaseError a run throws.
DatabaseError statementFailure(const QSqlQuery& query);
// The same for `error`, met by a statement on `db`.
DatabaseError statementFailure(const QSqlDatabase& db, const QSqlError& error);

// Runs `sql` on `query`; throws DatabaseError with the server's message.
QSqlQuery& execChecked(QSqlQuery& query, const QString& sql);
// Runs the prepared `query`; throws DatabaseError with the server's message.
QSqlQuery& execChecked(QSqlQuery& query);
// The first column of the one row `sql` gives; throws DatabaseError when it fails or gives none.
QVariant selectValue(QSqlQuery& query, const QString& sql);
