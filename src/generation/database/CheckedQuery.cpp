// Statements that throw their failure.
#include "database/CheckedQuery.h"

#include "database/SqlFailure.h"

#include <QSqlError>
#include <QVariant>

// Turns a failed statement into a thrown DatabaseError and hands back the same query, so a call
// can be chained, as selectValue does with next().
QSqlQuery& execChecked(QSqlQuery& query, const QString& sql) {
    if (!query.exec(sql))
        throw databaseError(query.lastError());
    return query;
}

QSqlQuery& execChecked(QSqlQuery& query) {
    if (!query.exec())
        throw databaseError(query.lastError());
    return query;
}

QVariant selectValue(QSqlQuery& query, const QString& sql) {
    if (!execChecked(query, sql).next())
        throw DatabaseError(QStringLiteral("O servidor não devolveu resultado para: ") + sql);
    // next() has already moved to the first row; further rows are ignored.
    return query.value(0);
}
