// A batch's writes gathered order by order.
#include "run/batch/GatheringRecordWriter.h"

void GatheringRecordWriter::clear() {
    m_current.clear();
    m_orders.clear();
    m_stopped = false;
}

// An order without writes leaves no entry, so orders() can be shorter than the batch and its
// positions are not the batch's.
void GatheringRecordWriter::orderGathered() {
    if (m_current.isEmpty())
        return;
    m_orders.append(m_target->batchedOrder(m_current));
    m_current.clear();
}

QList<BatchedStatements> GatheringRecordWriter::statements() const {
    QList<BatchedStatements> statements;
    statements.reserve(m_orders.size());
    for (const BatchedOrder& order : m_orders)
        statements.append(order.sent);
    return statements;
}

void GatheringRecordWriter::replaceOpenRecord(const OpenRecordRemoval& removal, const CommissionRecord& record) {
    if (m_stopped)
        return;
    // Writes are numbered from 1 within their order: the first finds an empty list and gets 0 + 1.
    m_current.append(m_target->batchedWrite(removal, record, int(m_current.size()) + 1));
    // The unwritable write itself stays gathered; only those after it are dropped.
    m_stopped = bool(m_current.last().unwritable);
}
