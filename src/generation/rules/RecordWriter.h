// Where the walks put the records they earn. The walks only say which record replaces which
// open records; the writer chooses the statements (run/BatchingRecordWriter.h and the run's
// writers: to the database, a preview that only counts, one that discards, and the two that
// gather and replay a batch's writes).
#pragma once

#include "rules/CommissionRecord.h"
#include "rules/OpenRecordRemoval.h"

#include <QtGlobal>

class RecordWriter {
public:
    virtual ~RecordWriter() = default;

    // Writes `record` in place of the member's open records that `removal` names, and tells
    // the observer. A removal that fails as ShowAndSkipMember is shown as ExecutaSQL shows a
    // failure and the member gets nothing; any other failure throws DatabaseError.
    virtual void replaceOpenRecord(const OpenRecordRemoval& removal, const CommissionRecord& record) = 0;
    // A walk over the period's orders begins: whatever an earlier walk left unfinished is
    // forgotten.
    virtual void walkStarted() {}
    // The walk is done with order `pedido`.
    virtual void orderWalked(qint64 pedido) { Q_UNUSED(pedido); }
    // Every order was walked.
    virtual void walkEnded() {}
};
