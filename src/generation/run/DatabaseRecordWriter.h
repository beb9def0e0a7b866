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

private:
    // Sends `write` on its own and reads every result.
    BatchedWriteResult send(const BatchedWrite& write);
    // Finishes `write` from `result`: runs it again after a deadlock or lock wait, then
    // tells the observer, shows the failure or throws it.
    void finishReplacement(const BatchedWrite& write, BatchedWriteResult result);
    // Whether the write of `write`'s record was stopped by a record of its key that was closed
    // when its transaction ran (asks the server once when the insert failed as its guard does).
    bool stoppedByClosedRecord(const BatchedWrite& write, const BatchedWriteResult& result);

    // The lock read's place among a write's statements: after the isolation level and BEGIN.
    static constexpr int LockStatement = 2;

    StatementRunner& m_statements;
    DatabaseSession& m_session;
    // Parsed once for the whole run: every record is written through one of them.
    NamedStatement m_levelInsert;
    NamedStatement m_bonusInsert;
};
