// The writer of a batch's gathering pass (BatchWalk.h): it keeps the writes the walks make,
// order by order, as the run's writer builds each one and each order's statements, so that
// the batch's orders can be sent together. It writes nothing itself; the replay
// (ReplayingRecordWriter) later finishes each write from what the server answered.
#pragma once

#include "rules/RecordWriter.h"
#include "run/writers/BatchedWrite.h"
#include "run/writers/RunRecordWriter.h"

#include <QList>

class GatheringRecordWriter : public RecordWriter {
public:
    explicit GatheringRecordWriter(RunRecordWriter& target) : m_target(&target) {}
    // The run's writer, which builds the writes and the orders' statements.
    void setTarget(RunRecordWriter& target) { m_target = &target; }
    void clear();
    // Ends the order being gathered: its writes, if it made any, become one BatchedOrder.
    void orderGathered();
    const QList<BatchedOrder>& orders() const { return m_orders; }
    // The statements of every order gathered, in their order.
    QList<BatchedStatements> statements() const;

    // Gathers the write; after one that cannot be written nothing more is gathered and the
    // pass is stopped (walkStopped()), since the run may end there.
    void replaceOpenRecord(const OpenRecordRemoval& removal, const CommissionRecord& record) override;
    bool walkStopped() const override { return m_stopped; }

private:
    RunRecordWriter* m_target;
    QList<BatchedWrite> m_current;
    QList<BatchedOrder> m_orders;
    bool m_stopped = false;
};
