// Statements of the run's claim that must not fail quietly.
#pragma once

#include <QSqlQuery>
#include <QString>

// Runs `sql` on `query`; throws DatabaseError with the server's message.
QSqlQuery& execChecked(QSqlQuery& query, const QString& sql);
// Runs the prepared `query`; throws DatabaseError with the server's message.
QSqlQuery& execChecked(QSqlQuery& query);
// The first column of the one row `sql` gives; throws DatabaseError when it fails or gives none.
QVariant selectValue(QSqlQuery& query, const QString& sql);
