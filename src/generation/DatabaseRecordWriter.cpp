// The writes of a real run.
#include "DatabaseRecordWriter.h"

#include "CommissionColumns.h"
#include "DatabaseSession.h"
#include "RunObserver.h"
#include "SqlText.h"

#include "Errors.h"

#include <QElapsedTimer>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <exception>

DatabaseRecordWriter::DatabaseRecordWriter(DatabaseSession& session) : m_session(session) {}

void DatabaseRecordWriter::replaceOpenRecord(const OpenRecordRemoval& removal, NamedStatement& insert,
                                             const CommissionRecord& record) {
    for (const CommissionColumn& column : commissionColumns())
        insert.bindValue(column.parameter, column.value(record));
    writeReplacement(removal, insert, record);
}

// The removal of the member's open record and the insert of its new one run as one
// transaction: a failing insert rolls the removal back, so the member keeps its earlier
// record instead of losing it, and a removal that failed writes nothing, so no second open
// record appears beside the one that could not be removed.
//
// The transaction goes to the server as one multi-statement, one round trip instead of four:
// across an office network the run's time is its number of round trips. The server runs the
// statements in order and stops at the first that fails, so the results read back tell
// which one it was. The driver opens every connection with multi-statements on; values
// reach this text only through NamedStatement, which has the driver escape every text, so a
// value can never end a statement and start one of its own.
void DatabaseRecordWriter::writeReplacement(const OpenRecordRemoval& removal, const NamedStatement& insert,
                                            const CommissionRecord& record) {
    QSqlDatabase& con = m_session.connection();
    // A value that cannot be written ends the run, but only after the removal has run as it
    // always did: a removal that fails is shown and skips the member first.
    QString insertSql;
    std::exception_ptr unwritable;
    try {
        insertSql = insert.sql(*con.driver());
    } catch (...) {
        unwritable = std::current_exception();
    }

    // The same statements, transaction ones included, that the driver's transaction()
    // and commit() send.
    enum Step { Begin, Removal, InsertOrRollback, Commit };
    const QString batch = QStringLiteral("BEGIN WORK;") + removal.key.removal() + QLatin1Char(';') +
                          (unwritable ? QStringLiteral("ROLLBACK") : insertSql + QStringLiteral(";COMMIT"));

    // Every result is read, up to the failing statement or the last one, so that the
    // connection is ready for the next statement whatever happened.
    QSqlQuery& Query2 = m_session.writeQuery();
    Query2.finish();
    QElapsedTimer sent;
    sent.start();
    int failedStep = -1;
    QSqlError failure;
    int replaced = 0;
    if (!Query2.exec(batch)) {
        failedStep = Begin;
        failure = Query2.lastError();
    } else {
        for (int step = Removal;; ++step) {
            if (!Query2.nextResult()) {
                if (Query2.lastError().isValid()) {
                    failedStep = step;
                    failure = Query2.lastError();
                }
                break;
            }
            if (step == Removal)
                replaced = Query2.numRowsAffected();
        }
    }
    Query2.finish();

    if (failedStep < 0) {
        if (unwritable)
            std::rethrow_exception(unwritable);
        m_session.observer().recordWritten(record, replaced);
        return;
    }
    // The server left the transaction open at the failed statement: its locks are let go
    // before anything is shown, since a message box may stay open for hours on an
    // unattended machine. A BEGIN that failed opened nothing.
    if (failedStep > Begin)
        con.rollback();
    const DatabaseError error = m_session.failure(failure, sent);
    if (failedStep == Removal && removal.onFailure == OpenRecordRemoval::OnFailure::ShowAndSkipMember) {
        m_session.showStatementFailure(error.message(), QStringLiteral("E"));
        return;
    }
    throw error;
}
