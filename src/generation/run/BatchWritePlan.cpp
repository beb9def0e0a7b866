// Gathering a batch's writes, and finishing them from their results.
#include "run/BatchWritePlan.h"

void BatchWriteCollector::replaceOpenRecord(const OpenRecordRemoval& removal, const CommissionRecord& record) {
    m_writes.append(m_target->batchedWrite(removal, record));
    if (m_writes.last().unwritable)
        throw PassStopped();
}

BatchedWrite BatchWriteCollector::batchedWrite(const OpenRecordRemoval& removal, const CommissionRecord& record) {
    return m_target->batchedWrite(removal, record);
}

void BatchWriteCollector::finishBatchedWrite(const BatchedWrite& write, const BatchedWriteResult& result) {
    m_target->finishBatchedWrite(write, result);
}

void BatchWriteReplay::start(const QList<BatchedWrite>& writes, const QVector<BatchedWriteResult>& results) {
    m_writes = writes;
    m_results = results;
    m_next = 0;
    m_diverted = false;
}

// The walk makes the same writes in the same order as when they were gathered; one beyond
// them (only after a diversion) is written on its own.
void BatchWriteReplay::replaceOpenRecord(const OpenRecordRemoval& removal, const CommissionRecord& record) {
    if (m_diverted || m_next >= m_writes.size() || !m_results[m_next].sent) {
        m_target->replaceOpenRecord(removal, record);
        return;
    }
    Q_ASSERT(m_writes[m_next].removal.key.tally() == removal.key.tally());
    const int index = m_next++;
    const BatchedWriteResult& result = m_results[index];
    const bool failed = result.failedStatement >= 0;
    m_target->finishBatchedWrite(m_writes[index], result);
    if (failed && !m_diverted) {
        m_diverted = true;
        if (m_onDivert)
            m_onDivert();
    }
}

BatchedWrite BatchWriteReplay::batchedWrite(const OpenRecordRemoval& removal, const CommissionRecord& record) {
    return m_target->batchedWrite(removal, record);
}

void BatchWriteReplay::finishBatchedWrite(const BatchedWrite& write, const BatchedWriteResult& result) {
    m_target->finishBatchedWrite(write, result);
}
