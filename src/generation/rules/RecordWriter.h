// Where the walks put the records they earn. The walks only say which record replaces which
// open records; the writer chooses the statements (the run's writers, run/writers/RunRecordWriter.h:
// to the database, a preview that only counts; and the walks' own on a batch's road: one that
// discards, one that gathers a batch's writes and one that replays them).
#pragma once

#include "rules/CommissionRecord.h"
#include "rules/OpenRecordRemoval.h"

#include <QtGlobal>
#include <functional>

class RecordWriter {
public:
    virtual ~RecordWriter() = default;

    // Writes `record` in place of the member's open records that `removal` names, and tells
    // the observer. A removal that fails as ShowAndSkipMember is shown as ExecutaSQL shows a
    // failure and the member gets nothing; any other failure throws DatabaseError.
    virtual void replaceOpenRecord(const OpenRecordRemoval& removal, const CommissionRecord& record) = 0;
    // A walk over the period's orders begins: whatever an earlier walk left unfinished is
    // forgotten.
    virtual void walkStarted() {}
    // The walk is done with order `pedido`: what it wrote is committed.
    virtual void orderWalked(qint64 pedido) { Q_UNUSED(pedido); }
    // The run is about to wait on someone (a message box may stay open for hours): what the
    // order has written so far is committed first, so that nothing stays locked meanwhile.
    virtual void beforeWait() {}
    // The walk of an order ends early on a failure: what it wrote is committed where the
    // server still takes it (the records written before the failure stay).
    virtual void orderInterrupted() {}
    // Something the walk tells the run's watchers: told in its turn among the writes, after
    // those the walk made before it (a writer that tells its writes once they are committed
    // holds it until then).
    virtual void tellInTurn(const std::function<void()>& tell) { tell(); }
    // Every order was walked.
    virtual void walkEnded() {}
    // Whether this writer stopped the walk that writes through it without ending the run (a
    // batch's gathering, after a record that cannot be written, since the run may end there):
    // the walk of the order goes no further, and every later write is left out.
    virtual bool walkStopped() const { return false; }
};
