// The run's writer: where a run's records go (the database's, DatabaseRecordWriter, or the
// preview's, PreviewRecordWriter), chosen once per run. Beside the walks' RecordWriter it builds
// an order's writes as statements to send among a batch's, settles them from what the server
// answered, and finishes each member's write from what it came to; the batch's gathering and
// replaying writers hold it as their target. The walks see only RecordWriter.
#pragma once

#include "database/ConnectionSettings.h"
#include "database/ServerStatementStop.h"
#include "rules/RecordWriter.h"
#include "run/writers/BatchedWrite.h"

#include <QVector>

class RunRecordWriter : public RecordWriter {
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
