// The writer of a real run: each record replaces the member's open records in one
// transaction, sent in one round trip.
#pragma once

#include "RecordWriter.h"

#include <QSqlError>

class DatabaseSession;

class DatabaseRecordWriter : public RecordWriter {
public:
    explicit DatabaseRecordWriter(DatabaseSession& session);

    void replaceOpenRecord(const OpenRecordRemoval& removal, NamedStatement& insert,
                           const CommissionRecord& record) override;
    BatchedWrite batchedWrite(const OpenRecordRemoval& removal, NamedStatement& insert,
                              const CommissionRecord& record) override;
    void finishBatchedWrite(const BatchedWrite& write, const BatchedWriteResult& result) override;

private:
    // The statements of the batch, in order.
    enum Step { Begin, Removal, InsertOrRollback, Commit };
    struct BatchResult {
        int failedStep = -1; // a Step; -1 when every statement ran
        QSqlError failure;
        int replaced = 0; // the rows the removal took
    };
    // Sends the batch once and reads every result.
    BatchResult runBatch(const QString& batch);
    // Finishes the replace whose batch `write.text` was sent once, when `sent` started, with
    // `result`: runs it again after a deadlock or lock wait, then tells the observer, shows
    // the failure or throws it.
    void finishReplacement(const BatchedWrite& write, BatchResult result, QElapsedTimer sent);

    DatabaseSession& m_session;
};
