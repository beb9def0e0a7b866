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

private:
    // The replace's transaction as one multi-statement on the session's connection, every
    // result read back.
    void writeReplacement(const OpenRecordRemoval& removal, const NamedStatement& insert,
                          const CommissionRecord& record);

    // The statements of the batch, in order.
    enum Step { Begin, Removal, InsertOrRollback, Commit };
    struct BatchResult {
        int failedStep = -1; // a Step; -1 when every statement ran
        QSqlError failure;
        int replaced = 0; // the rows the removal took
    };
    // Sends the batch once and reads every result.
    BatchResult runBatch(const QString& batch);

    DatabaseSession& m_session;
};
