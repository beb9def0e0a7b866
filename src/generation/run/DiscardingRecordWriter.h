// Writes nothing and tells nobody: the writer of the walk that only finds out which purchases
// a batch's walks will ask for.
#pragma once

#include "run/BatchingRecordWriter.h"

class DiscardingRecordWriter : public BatchingRecordWriter {
public:
    void replaceOpenRecord(const OpenRecordRemoval&, const CommissionRecord&) override {}
    BatchedWrite batchedWrite(const OpenRecordRemoval& removal, const CommissionRecord& record) override {
        return {removal, record, {}, 0, 0, {}};
    }
    void finishBatchedWrite(const BatchedWrite&, const BatchedWriteResult&) override {}
};
