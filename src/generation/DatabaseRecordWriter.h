// The writer of a real run: each record replaces the member's open records in one
// transaction, sent in one round trip.
#pragma once

#include "RecordWriter.h"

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

    DatabaseSession& m_session;
};
