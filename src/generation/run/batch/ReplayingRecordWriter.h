// The writer of a batch's replaying pass, the real walk of its orders (BatchWalk.h): each
// order's gathered writes are settled from what the server answered to its statements, and each
// write, as the walk makes it again in the same order, is handed to the run's writer with what
// it came to, to finish as the run's writer finishes a write of its own.
#pragma once

#include "rules/RecordWriter.h"
#include "run/writers/BatchedWrite.h"
#include "run/writers/RunRecordWriter.h"

#include <QList>
#include <QVector>
#include <functional>

class ReplayingRecordWriter : public RecordWriter {
public:
    explicit ReplayingRecordWriter(RunRecordWriter& target) : m_target(&target) {}
    // The run's writer, which settles the orders and finishes the writes.
    void setTarget(RunRecordWriter& target) { m_target = &target; }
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

private:
    RunRecordWriter* m_target;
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
