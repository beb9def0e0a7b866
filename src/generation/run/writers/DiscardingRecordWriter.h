// Writes nothing and tells nobody: the writer of the walk that only finds out which purchases
// a batch's walks will ask for.
#pragma once

#include "run/writers/BatchingRecordWriter.h"

class DiscardingRecordWriter : public BatchingRecordWriter {
public:
    void replaceOpenRecord(const OpenRecordRemoval&, const CommissionRecord&) override {}
    BatchedWrite batchedWrite(const OpenRecordRemoval& removal, const CommissionRecord& record, int) override {
        return BatchedWrite(removal, record);
    }
    BatchedOrder batchedOrder(const QList<BatchedWrite>& writes) override { return {writes, {}}; }
    QVector<WriteOutcome> settleBatchedOrder(const BatchedOrder& order, const BatchedWriteResult&) override {
        return QVector<WriteOutcome>(order.writes.size());
    }
    void finishBatchedWrite(const BatchedWrite&, const WriteOutcome&) override {}
};
