// The writer of a real run: each record replaces the member's open records in one
// transaction, sent in one round trip.
#pragma once

#include "database/SqlText.h"
#include "run/BatchingRecordWriter.h"

class DatabaseSession;
class StatementRunner;

class DatabaseRecordWriter : public BatchingRecordWriter {
public:
    explicit DatabaseRecordWriter(StatementRunner& statements);

    void replaceOpenRecord(const OpenRecordRemoval& removal, const CommissionRecord& record) override;
    BatchedWrite batchedWrite(const OpenRecordRemoval& removal, const CommissionRecord& record) override;
    void finishBatchedWrite(const BatchedWrite& write, const BatchedWriteResult& result) override;
    // Asks the session's isolation level once: a session at REPEATABLE READ needs no statement
    // that sets it for each write.
    void walkStarted() override;

private:
    // Sends `write` on its own and reads every result.
    BatchedWriteResult send(const BatchedWrite& write);
    // Finishes `write` from `result`: runs it again after a deadlock or lock wait, then
    // tells the observer, shows the failure or throws it.
    void finishReplacement(const BatchedWrite& write, BatchedWriteResult result);
    // Whether the write of `write`'s record was stopped by a record of its key that was closed
    // when its transaction ran (asks the server once when the insert failed as its guard does).
    bool stoppedByClosedRecord(const BatchedWrite& write, const BatchedWriteResult& result);

    // The write's statements up to its lock read: the isolation level where the session's is
    // not REPEATABLE READ, then BEGIN.
    QStringList transactionStart() const;

    bool m_sessionRepeatableRead = false;

    StatementRunner& m_statements;
    DatabaseSession& m_session;
    // Parsed once for the whole run: every record is written through one of them.
    NamedStatement m_levelInsert;
    NamedStatement m_bonusInsert;
};
