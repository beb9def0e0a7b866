// The two writers of a batch of orders. The walks go over the batch twice with the same facts
// and values: first into a BatchWriteCollector, which only gathers the writes they make (the
// run's writer builds each one), so that they can be sent together; then into a
// BatchWriteReplay, which hands each write, in the same order, its results to finish as the
// run's writer finishes a write of its own. After a failed write the replay diverts: it
// calls back so that the run takes today's road from there, and every later write of the
// walk goes to the run's writer directly.
#pragma once

#include "run/BatchedWrite.h"
#include "run/BatchingRecordWriter.h"
#include "run/PassStopped.h"

#include <QList>
#include <QVector>
#include <functional>

class BatchWriteCollector : public BatchingRecordWriter {
public:
    explicit BatchWriteCollector(BatchingRecordWriter& target) : m_target(&target) {}
    void setTarget(BatchingRecordWriter& target) { m_target = &target; }
    void clear() { m_writes.clear(); }
    const QList<BatchedWrite>& writes() const { return m_writes; }

    // Gathers the write; after one that cannot be written nothing more is gathered (throws
    // PassStopped), since the run may end there.
    void replaceOpenRecord(const OpenRecordRemoval& removal, const CommissionRecord& record) override;
    BatchedWrite batchedWrite(const OpenRecordRemoval& removal, const CommissionRecord& record) override;
    void finishBatchedWrite(const BatchedWrite& write, const BatchedWriteResult& result) override;

private:
    BatchingRecordWriter* m_target;
    QList<BatchedWrite> m_writes;
};

class BatchWriteReplay : public BatchingRecordWriter {
public:
    explicit BatchWriteReplay(BatchingRecordWriter& target) : m_target(&target) {}
    void setTarget(BatchingRecordWriter& target) { m_target = &target; }
    // Called once, after the first write whose result was a failure has been finished.
    void setOnDivert(std::function<void()> onDivert) { m_onDivert = std::move(onDivert); }
    void start(const QList<BatchedWrite>& writes, const QVector<BatchedWriteResult>& results);
    bool diverted() const { return m_diverted; }

    void replaceOpenRecord(const OpenRecordRemoval& removal, const CommissionRecord& record) override;
    BatchedWrite batchedWrite(const OpenRecordRemoval& removal, const CommissionRecord& record) override;
    void finishBatchedWrite(const BatchedWrite& write, const BatchedWriteResult& result) override;

private:
    BatchingRecordWriter* m_target;
    std::function<void()> m_onDivert;
    QList<BatchedWrite> m_writes;
    QVector<BatchedWriteResult> m_results;
    int m_next = 0;
    bool m_diverted = false;
};
