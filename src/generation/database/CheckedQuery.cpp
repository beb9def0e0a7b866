// Statements that fail through their connection's watch.
#include "database/CheckedQuery.h"

#include "database/SqlFailure.h"
#include "database/StatementWatch.h"

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QVariant>

namespace {
// Where the connection has a watch, the watch builds the exception; any other connection gets the
// plain databaseError().
DatabaseError failureThrough(const QSqlDriver* driver, const QSqlError& error) {
    if (const StatementWatch* watch = StatementWatch::of(driver))
        return watch->failure(error);
    return databaseError(error);
}

// Whether the statement ran; a failure told to the watch with how long it waited and its text.
bool watched(QSqlQuery& query, bool ran, const QElapsedTimer& sent, const QString& sql) {
    if (ran)
        return true;
    // Noted here, before the caller can ask statementFailure(), so the watch already knows this
    // wait and text when it builds the exception.
    if (StatementWatch* watch = StatementWatch::of(query.driver()))
        watch->note(query.lastError(), sent.elapsed(), sql);
    return false;
}
} // namespace

bool tryExec(QSqlQuery& query, const QString& sql) {
    QElapsedTimer sent;
    sent.start();
    const bool ran = query.exec(sql);
    return watched(query, ran, sent, sql);
}

bool tryExec(QSqlQuery& query) {
    QElapsedTimer sent;
    sent.start();
    const bool ran = query.exec();
    // lastQuery() gives the prepared text, so the watch is told the statement with its
    // placeholders.
    return watched(query, ran, sent, query.lastQuery());
}

DatabaseError statementFailure(const QSqlQuery& query) {
    return failureThrough(query.driver(), query.lastError());
}

DatabaseError statementFailure(const QSqlDatabase& db, const QSqlError& error) {
    return failureThrough(db.driver(), error);
}

// Returns the caller's own query, so a call can be chained straight into next(), as selectValue()
// does.
QSqlQuery& execChecked(QSqlQuery& query, const QString& sql) {
    if (!tryExec(query, sql))
        throw statementFailure(query);
    return query;
}

QSqlQuery& execChecked(QSqlQuery& query) {
    if (!tryExec(query))
        throw statementFailure(query);
    return query;
}

QVariant selectValue(QSqlQuery& query, const QString& sql) {
    // A failed statement throws inside execChecked() with its own error; this message is for one
    // that ran but gave no row.
    if (!execChecked(query, sql).next())
        throw DatabaseError(QStringLiteral("O servidor não devolveu resultado para: ") + sql);
    // A row holding SQL NULL does not throw: the caller gets a null QVariant.
    return query.value(0);
}
