// The two writers of a batch of orders, for the last two of the walks' three passes over it
// (BatchWalk.h). The walks go over the batch's orders with the same facts and values first into
// a BatchWriteCollector, which only gathers the writes they make, order by order (the run's
// writer builds each one and each order's statements), so that they can be sent together; then
// into a BatchWriteReplay, which settles each order's writes from what the server answered to
// its statements and hands each write, in the same order, what it came to, to finish as the
// run's writer finishes a write of its own.
#pragma once

#include "run/walk/PassStopped.h"
#include "run/writers/BatchedWrite.h"
#include "run/writers/BatchingRecordWriter.h"

#include <QList>
#include <QVector>
#include <functional>

class BatchWriteCollector : public BatchingRecordWriter {
public:
    explicit BatchWriteCollector(BatchingRecordWriter& target) : m_target(&target) {}
    void setTarget(BatchingRecordWriter& target) { m_target = &target; }
    void clear();
    // Ends the order being gathered: its writes, if it made any, become one BatchedOrder.
    void orderGathered();
    const QList<BatchedOrder>& orders() const { return m_orders; }
    // The statements of every order gathered, in their order.
    QList<BatchedStatements> statements() const;

    // Gathers the write; after one that cannot be written nothing more is gathered (throws
    // PassStopped), since the run may end there.
    void replaceOpenRecord(const OpenRecordRemoval& removal, const CommissionRecord& record) override;
    BatchedWrite batchedWrite(const OpenRecordRemoval& removal, const CommissionRecord& record, int member) override;
    BatchedOrder batchedOrder(const QList<BatchedWrite>& writes) override;
    QVector<WriteOutcome> settleBatchedOrder(const BatchedOrder& order, const BatchedWriteResult& result) override;
    void finishBatchedWrite(const BatchedWrite& write, const WriteOutcome& outcome) override;

private:
    BatchingRecordWriter* m_target;
    QList<BatchedWrite> m_current;
    QList<BatchedOrder> m_orders;
};

class BatchWriteReplay : public BatchingRecordWriter {
public:
    explicit BatchWriteReplay(BatchingRecordWriter& target) : m_target(&target) {}
    void setTarget(BatchingRecordWriter& target) { m_target = &target; }
    // Called after a write of the order that did not run as sent was finished (its failure
    // shown, or it was written on its own): the rest of the order takes the step-by-step road.
    void setOnDivert(std::function<void()> onDivert) { m_onDivert = std::move(onDivert); }
    void start(const QList<BatchedOrder>& orders, const QVector<BatchedWriteResult>& results);
    // The walk of the next order that made writes begins / the walk of an order ended.
    void orderStarts();
    void orderFinished();
    // Whether the order just finished did not run as sent (a failure, a retry, or not sent): the
    // batch's later orders were not sent and must come again.
    bool stoppedAtOrder() const { return m_stopped; }

    void replaceOpenRecord(const OpenRecordRemoval& removal, const CommissionRecord& record) override;
    BatchedWrite batchedWrite(const OpenRecordRemoval& removal, const CommissionRecord& record, int member) override;
    BatchedOrder batchedOrder(const QList<BatchedWrite>& writes) override;
    QVector<WriteOutcome> settleBatchedOrder(const BatchedOrder& order, const BatchedWriteResult& result) override;
    void finishBatchedWrite(const BatchedWrite& write, const WriteOutcome& outcome) override;

private:
    BatchingRecordWriter* m_target;
    std::function<void()> m_onDivert;
    QList<BatchedOrder> m_orders;
    QVector<BatchedWriteResult> m_results;
    int m_nextOrder = 0;
    // The order being finished: its writes' outcomes, settled at its first write.
    int m_order = -1;
    bool m_settled = false;
    QVector<WriteOutcome> m_outcomes;
    int m_nextWrite = 0;
    bool m_stopped = false;
};
