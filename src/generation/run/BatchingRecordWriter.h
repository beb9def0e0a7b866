// The run's half of a record writer: a write built as statements to send among a batch's,
// and finished from what the server answered to them. The walks see only RecordWriter.
#pragma once

#include "database/ConnectionSettings.h"
#include "database/ServerStatementStop.h"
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

    // The run gave up on its connection while writes it had sent were still unanswered, and
    // `stop` tells how their end on the server went (GenerationRun::stopAbandonedWork()). Called
    // after that stop and before the run reports (runFailed(), connectionFailed()): the one
    // place where a writer may learn which of its writes in flight committed, e.g. by reading
    // their keys' records over a short connection of its own made with `settings` (the run's
    // connection is gone), and tell the observer of those that did. Only when
    // stop.connectionGone() is that read final: nothing of the run's connection is left on the
    // server to commit later. Throws nothing; by default it does nothing.
    virtual void afterServerStop(const ServerStatementStop::Outcome& stop, const ConnectionSettings& settings) {
        Q_UNUSED(stop);
        Q_UNUSED(settings);
    }
};
