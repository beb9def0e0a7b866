// Writes nothing and tells nobody: the writer of the walk that only finds out which purchases
// a batch's walks will ask for.
#pragma once

#include "RecordWriter.h"

class DiscardingRecordWriter : public RecordWriter {
public:
    void replaceOpenRecord(const OpenRecordRemoval&, NamedStatement&, const CommissionRecord&) override {}
    BatchedWrite batchedWrite(const OpenRecordRemoval& removal, NamedStatement&,
                              const CommissionRecord& record) override {
        return {removal, record, {}, 0, 0, {}};
    }
    void finishBatchedWrite(const BatchedWrite&, const BatchedWriteResult&) override {}
};
