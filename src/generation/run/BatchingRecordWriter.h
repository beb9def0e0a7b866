// The run's half of a record writer: each order's writes built as statements to send among a
// batch's, settled from what the server answered to them, and each member's write finished from
// what it came to. The walks see only RecordWriter.
#pragma once

#include "rules/RecordWriter.h"
#include "run/BatchedWrite.h"

#include <QVector>

class BatchingRecordWriter : public RecordWriter {
public:
    // The write that replaceOpenRecord would make, as the `member`-th (from 1) of its order's
    // writes sent together. Never throws: a record that cannot be written carries why in
    // `unwritable`.
    virtual BatchedWrite batchedWrite(const OpenRecordRemoval& removal, const CommissionRecord& record, int member) = 0;
    // An order's writes as statements sent together.
    virtual BatchedOrder batchedOrder(const QList<BatchedWrite>& writes) = 0;
    // What each of the order's writes came to, from `result` (its statements' answers): runs
    // what the answers call for first (a retry, the rest of the order after a failed member,
    // the commit of what was done), so that nothing stays locked once it returns.
    virtual QVector<WriteOutcome> settleBatchedOrder(const BatchedOrder& order, const BatchedWriteResult& result) = 0;
    // Finishes one write of a settled order as replaceOpenRecord finishes its own: the same
    // observer calls, messages and failures. A write that did not run is written now.
    virtual void finishBatchedWrite(const BatchedWrite& write, const WriteOutcome& outcome) = 0;
};
