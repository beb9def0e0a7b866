// A batch's gathered writes finished from what they came to.
#include "run/batch/ReplayingRecordWriter.h"

void ReplayingRecordWriter::start(const QList<BatchedOrder>& orders, const QVector<BatchedWriteResult>& results) {
    m_orders = orders;
    m_results = results;
    m_nextOrder = 0;
    m_order = -1;
    m_settled = false;
    m_stopped = false;
}

void ReplayingRecordWriter::orderStarts() {
    m_order = -1;
    m_settled = false;
    m_outcomes.clear();
    m_nextWrite = 0;
    m_stopped = false;
}

void ReplayingRecordWriter::orderFinished() {
    m_order = -1;
    m_settled = false;
}

// The walk makes the same writes in the same order as when they were gathered; one beyond
// them (only after a record that could not be written stopped the gathering) is written on
// its own. An order's statements are settled when its first write comes, before any write of
// it is finished, so that what is told is what its transaction left.
void ReplayingRecordWriter::replaceOpenRecord(const OpenRecordRemoval& removal, const CommissionRecord& record) {
    if (!m_settled) {
        m_settled = true;
        if (m_nextOrder < m_orders.size()) {
            m_order = m_nextOrder++;
            const BatchedWriteResult& result = m_results.value(m_order);
            m_stopped = !result.sent || result.failedStatement >= 0;
            if (result.sent)
                m_outcomes = m_target->settleBatchedOrder(m_orders[m_order], result);
            else
                m_outcomes = QVector<WriteOutcome>(m_orders[m_order].writes.size());
        }
    }
    if (m_order < 0 || m_nextWrite >= m_outcomes.size()) {
        m_target->replaceOpenRecord(removal, record);
        return;
    }
    const int index = m_nextWrite++;
    const BatchedWrite& write = m_orders[m_order].writes[index];
    Q_ASSERT(write.removal.key.tally() == removal.key.tally());
    const WriteOutcome::Kind kind = m_outcomes[index].kind;
    m_target->finishBatchedWrite(write, m_outcomes[index]);
    // A message may have stayed open for hours, and the operator may have edited the ERP or the
    // window meanwhile: the rest of the order reads its facts afresh, and its writes are made
    // one by one (the order's writes before this one are committed).
    if (kind == WriteOutcome::Kind::NotRun || kind == WriteOutcome::Kind::RemovalFailed) {
        m_outcomes.resize(m_nextWrite);
        if (m_onDivert)
            m_onDivert();
    }
}
