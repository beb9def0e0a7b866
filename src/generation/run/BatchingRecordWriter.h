// The run's half of a record writer: a write built as statements to send among a batch's,
// and finished from what the server answered to them. The walks see only RecordWriter.
#pragma once

#include "rules/RecordWriter.h"
#include "run/BatchedWrite.h"

class BatchingRecordWriter : public RecordWriter {
public:
    // The write that replaceOpenRecord would make, as statements to send among a batch's.
    // Never throws: a record that cannot be written carries why in `unwritable`.
    virtual BatchedWrite batchedWrite(const OpenRecordRemoval& removal, const CommissionRecord& record) = 0;
    // Finishes `write`, sent among a batch's, from its statements' results, as
    // replaceOpenRecord finishes its own: the same observer calls, messages, retries and
    // failures.
    virtual void finishBatchedWrite(const BatchedWrite& write, const BatchedWriteResult& result) = 0;
};
