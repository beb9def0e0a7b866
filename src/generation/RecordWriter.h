// Where the walks put the records they earn. A run writes them into comissao_clie
// (DatabaseRecordWriter); a preview only reads what each write would replace
// (PreviewRecordWriter). GenerationRun chooses one for the whole run, so the walks and the
// session never ask which kind of run they are in.
#pragma once

#include "BatchedWrite.h"
#include "CommissionRecord.h"
#include "OpenRecordRemoval.h"

class NamedStatement;

class RecordWriter {
public:
    virtual ~RecordWriter() = default;

    // Writes `record` through the walk's `insert` in place of the member's open records that
    // `removal` names, and tells the observer. A removal that fails as ShowAndSkipMember is
    // shown as ExecutaSQL shows a failure and the member gets nothing; any other failure throws
    // DatabaseError.
    virtual void replaceOpenRecord(const OpenRecordRemoval& removal, NamedStatement& insert,
                                   const CommissionRecord& record) = 0;
    // The write that replaceOpenRecord would make, as statements to send among a batch's.
    // Never throws: a record that cannot be written carries why in `unwritable`.
    virtual BatchedWrite batchedWrite(const OpenRecordRemoval& removal, NamedStatement& insert,
                                      const CommissionRecord& record) = 0;
    // Finishes `write`, sent among a batch's, from its statements' results, as
    // replaceOpenRecord finishes its own: the same observer calls, messages, retries and
    // failures.
    virtual void finishBatchedWrite(const BatchedWrite& write, const BatchedWriteResult& result) = 0;
    // A walk over the period's orders begins: whatever an earlier walk left unfinished is
    // forgotten.
    virtual void walkStarted() {}
    // The walk is done with order `pedido`.
    virtual void orderWalked(qint64 pedido) { Q_UNUSED(pedido); }
    // Every order was walked.
    virtual void walkEnded() {}
};
