// The writes of a real run.
#include "run/DatabaseRecordWriter.h"

#include "database/DatabaseSession.h"
#include "database/SqlFailure.h"
#include "database/SqlText.h"
#include "database/TransactionRetry.h"
#include "run/BatchedWriteSender.h"
#include "run/RunObserver.h"
#include "run/StatementRunner.h"
#include "statements/CommissionColumns.h"
#include "statements/CommissionStatements.h"
#include "statements/OpenRecordStatements.h"

#include "core/Errors.h"

#include <QElapsedTimer>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QThread>
#include <exception>

DatabaseRecordWriter::DatabaseRecordWriter(StatementRunner& statements)
    : m_statements(statements), m_session(statements.session()), m_levelInsert(levelInsertStatement()),
      m_bonusInsert(bonusInsertStatement()) {}

void DatabaseRecordWriter::replaceOpenRecord(const OpenRecordRemoval& removal, const CommissionRecord& record) {
    const BatchedWrite write = batchedWrite(removal, record);
    finishReplacement(write, send(write));
}

// The removal of the member's open record and the insert of its new one run as one
// transaction: a failing insert rolls the removal back, so the member keeps its earlier
// record instead of losing it, and a removal that failed writes nothing, so no second open
// record appears beside the one that could not be removed. The transaction first locks its
// key's records and writes only while none is closed (see closedRecordLock()): the ERP may
// close the member's open record, or insert a closed one, at any moment, and a new open
// record beside a closed one would be paid twice. It runs at REPEATABLE READ whatever the
// session's level, so that the lock read also locks the key's gap in the index: under READ
// COMMITTED a closed record the ERP inserts after the read would go in beside the new one.
//
// The transaction goes to the server as one multi-statement, one round trip instead of five:
// across an office network the run's time is its number of round trips. The server runs the
// statements in order and stops at the first that fails, so the results read back tell
// which one it was. The driver opens every connection with multi-statements on; values
// reach this text only through NamedStatement, which has the driver escape every text, so a
// value can never end a statement and start one of its own.
BatchedWrite DatabaseRecordWriter::batchedWrite(const OpenRecordRemoval& removal, const CommissionRecord& record) {
    NamedStatement& insert = removal.key.empresa() ? m_levelInsert : m_bonusInsert;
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
    QStringList statements = transactionStart();
    write.lockStatement = int(statements.size());
    statements << closedRecordLock(removal.key);
    write.removalStatement = int(statements.size());
    statements << openRecordsRemovalUnlessClosed(removal.key);
    if (write.unwritable) {
        statements << QStringLiteral("ROLLBACK");
    } else {
        write.insertStatement = int(statements.size());
        statements << insertSql << QStringLiteral("COMMIT");
    }
    write.text = statements.join(QLatin1Char(';'));
    write.statements = int(statements.size());
    write.bytes = utf8Bytes(write.text);
    return write;
}

QStringList DatabaseRecordWriter::transactionStart() const {
    if (m_sessionRepeatableRead)
        return {QStringLiteral("BEGIN WORK")};
    return {repeatableReadTransaction(), QStringLiteral("BEGIN WORK")};
}

// MariaDB names the variable tx_isolation, MySQL 8 transaction_isolation; a server that answers
// neither gets the statement with every write.
void DatabaseRecordWriter::walkStarted() {
    m_sessionRepeatableRead = false;
    for (const QString& variable :
         {QStringLiteral("@@session.tx_isolation"), QStringLiteral("@@session.transaction_isolation")}) {
        try {
            m_session.lookup(QStringLiteral("select ") + variable, [&](QSqlQuery& query) {
                m_sessionRepeatableRead = query.next() && query.value(0).toString() == QLatin1String("REPEATABLE-READ");
            });
            return;
        } catch (const DatabaseError&) {
        }
    }
}

void DatabaseRecordWriter::finishBatchedWrite(const BatchedWrite& write, const BatchedWriteResult& result) {
    finishReplacement(write, result);
}

// The guard's failure leaves the transaction open with its lock read in effect, and the
// session variable the read set: it tells the guard apart from a trigger's own subquery.
bool DatabaseRecordWriter::stoppedByClosedRecord(const BatchedWrite& write, const BatchedWriteResult& result) {
    if (result.failedStatement != write.insertStatement ||
        result.failure.nativeErrorCode().toInt() != ClosedRecordGuardError)
        return false;
    bool found = false;
    m_session.lookup(closedRecordsFoundRead(),
                     [&](QSqlQuery& query) { found = query.next() && query.value(0).toLongLong() > 0; });
    return found;
}

void DatabaseRecordWriter::finishReplacement(const BatchedWrite& write, BatchedWriteResult result) {
    QSqlDatabase& con = m_session.connection();
    // A transaction that the server rolled back as a deadlock's victim (the ERP's own work, or
    // on a cluster another node's commit, met it) or that waited too long for a lock is sent
    // again whole, after a short pause, a few times; only then does it fail as any other.
    TransactionRetry retry;
    while (result.failedStatement >= 0) {
        // The server left the transaction open at the failed statement (a lock wait that
        // timed out leaves even the removal before it in effect): its locks are let go before
        // anything is shown, since a message box may stay open for hours on an unattended
        // machine. A failure before the lock read opened nothing.
        if (result.failedStatement >= write.lockStatement)
            con.rollback();
        if (stoppedByClosedRecord(write, result)) {
            // The ERP closed the record after the run read the key: the member is passed over
            // as for a closed record read in time, and told apart.
            m_statements.observer().closedRecordKept(write.record.movimento, write.record.cliente, write.record.tipo);
            m_statements.observer().recordClosedDuringRun(write.record);
            return;
        }
        if (retry.afterFailure(result.failure) == TransactionRetry::Step::Fail)
            break;
        m_statements.observer().transactionRetried(databaseError(result.failure).message());
        QThread::msleep(static_cast<unsigned long>(retry.pause().count()));
        result = send(write);
    }
    const int failed = result.failedStatement;

    if (failed < 0) {
        if (write.unwritable)
            std::rethrow_exception(write.unwritable);
        m_statements.observer().recordWritten(write.record, result.statements.value(write.removalStatement).affected);
        return;
    }
    const DatabaseError error = m_session.failure(result.failure, result.sentAt);
    // The lock read is the removal's own condition: its failure takes the removal's road.
    if (failed >= write.lockStatement && failed <= write.removalStatement &&
        write.removal.onFailure == OpenRecordRemoval::OnFailure::ShowAndSkipMember) {
        m_statements.showStatementFailure(error.message(), QStringLiteral("E"));
        return;
    }
    throw error;
}

BatchedWriteResult DatabaseRecordWriter::send(const BatchedWrite& write) {
    return sendBatchedWrites(m_session, {write}, write.bytes).value(0);
}
