// The writes of a real run.
#include "DatabaseRecordWriter.h"

#include "CommissionColumns.h"
#include "DatabaseSession.h"
#include "RunObserver.h"
#include "SqlFailure.h"
#include "SqlText.h"
#include "TransactionRetry.h"

#include "Errors.h"

#include <QElapsedTimer>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <exception>

DatabaseRecordWriter::DatabaseRecordWriter(DatabaseSession& session) : m_session(session) {}

void DatabaseRecordWriter::replaceOpenRecord(const OpenRecordRemoval& removal, NamedStatement& insert,
                                             const CommissionRecord& record) {
    const BatchedWrite write = batchedWrite(removal, insert, record);
    QElapsedTimer sent;
    sent.start();
    const BatchResult result = runBatch(write.text);
    finishReplacement(write, result, sent);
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
BatchedWrite DatabaseRecordWriter::batchedWrite(const OpenRecordRemoval& removal, NamedStatement& insert,
                                                const CommissionRecord& record) {
    for (const CommissionColumn& column : commissionColumns())
        insert.bindValue(column.parameter, column.value(record));
    BatchedWrite write{removal, record, {}, 0, 0, {}};
    // A value that cannot be written ends the run, but only after the removal has run as it
    // always did: a removal that fails is shown and skips the member first.
    QString insertSql;
    try {
        insertSql = insert.sql(*m_session.connection().driver());
    } catch (...) {
        write.unwritable = std::current_exception();
    }
    // The same statements, transaction ones included, that the driver's transaction()
    // and commit() send.
    write.text = QStringLiteral("BEGIN WORK;") + removal.key.removal() + QLatin1Char(';') +
                 (write.unwritable ? QStringLiteral("ROLLBACK") : insertSql + QStringLiteral(";COMMIT"));
    write.statements = write.unwritable ? 3 : 4;
    write.bytes = utf8Bytes(write.text);
    return write;
}

void DatabaseRecordWriter::finishBatchedWrite(const BatchedWrite& write, const BatchedWriteResult& result) {
    BatchResult first;
    first.failedStep = result.failedStatement;
    first.failure = result.failure;
    if (result.statements.size() > Removal)
        first.replaced = result.statements[Removal].affected;
    finishReplacement(write, first, result.sentAt);
}

void DatabaseRecordWriter::finishReplacement(const BatchedWrite& write, BatchResult result, QElapsedTimer sent) {
    QSqlDatabase& con = m_session.connection();
    // A transaction that the server rolled back as a deadlock's victim (the ERP's own work, or
    // on a cluster another node's commit, met it) or that waited too long for a lock is sent
    // again whole, after a short pause, a few times; only then does it fail as any other.
    TransactionRetry retry;
    while (result.failedStep >= 0) {
        // The server left the transaction open at the failed statement (a lock wait that
        // timed out leaves even the removal before it in effect): its locks are let go before
        // anything is shown, since a message box may stay open for hours on an unattended
        // machine. A BEGIN that failed opened nothing.
        if (result.failedStep > Begin)
            con.rollback();
        if (retry.afterFailure(result.failure) == TransactionRetry::Step::Fail)
            break;
        m_session.observer().transactionRetried(databaseError(result.failure).message());
        QThread::msleep(static_cast<unsigned long>(retry.pause().count()));
        sent.start();
        result = runBatch(write.text);
    }
    const int failedStep = result.failedStep;

    if (failedStep < 0) {
        if (write.unwritable)
            std::rethrow_exception(write.unwritable);
        m_session.observer().recordWritten(write.record, result.replaced);
        return;
    }
    const DatabaseError error = m_session.failure(result.failure, sent);
    if (failedStep == Removal && write.removal.onFailure == OpenRecordRemoval::OnFailure::ShowAndSkipMember) {
        m_session.showStatementFailure(error.message(), QStringLiteral("E"));
        return;
    }
    throw error;
}

// Every result is read, up to the failing statement or the last one, so that the connection
// is ready for the next statement whatever happened.
DatabaseRecordWriter::BatchResult DatabaseRecordWriter::runBatch(const QString& batch) {
    BatchResult result;
    QSqlQuery& Query2 = m_session.writeQuery();
    Query2.finish();
    if (!Query2.exec(batch)) {
        result.failedStep = Begin;
        result.failure = Query2.lastError();
    } else {
        for (int step = Removal;; ++step) {
            if (!Query2.nextResult()) {
                if (Query2.lastError().isValid()) {
                    result.failedStep = step;
                    result.failure = Query2.lastError();
                }
                break;
            }
            if (step == Removal)
                result.replaced = Query2.numRowsAffected();
        }
    }
    Query2.finish();
    return result;
}
