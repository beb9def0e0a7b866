// The writer of a preview: it writes nothing. Each replace counts the open records its removal
// would take and tells the observer of the record a run would write; every few hundred orders
// it reads the open records of the orders walked and tells which a previewed record would
// replace and which a run would leave in place.
// No transaction is opened, so no lock outlives its statement.
#pragma once

#include "run/RunObserver.h"
#include "run/writers/RunRecordWriter.h"

#include <QList>
#include <QSet>
#include <QString>

class DatabaseSession;
class StatementRunner;

class PreviewRecordWriter : public RunRecordWriter {
public:
    explicit PreviewRecordWriter(StatementRunner& statements);
    // Told of what this writer writes, keeps and retries; it must outlive the writer.
    void setObserver(RunObserver& observer) { m_observer = &observer; }

    void replaceOpenRecord(const OpenRecordRemoval& removal, const CommissionRecord& record) override;
    BatchedWrite batchedWrite(const OpenRecordRemoval& removal, const CommissionRecord& record, int member) override;
    BatchedOrder batchedOrder(const QList<BatchedWrite>& writes) override;
    QVector<WriteOutcome> settleBatchedOrder(const BatchedOrder& order, const BatchedWriteResult& result) override;
    void finishBatchedWrite(const BatchedWrite& write, const WriteOutcome& outcome) override;
    void walkStarted() override;
    void orderWalked(qint64 pedido) override;
    void walkEnded() override;

private:
    // Tells the observer of `record` with the open records its removal would take.
    void previewed(const OpenRecordRemoval& removal, const CommissionRecord& record, int replaced);
    // Tells the observer of every open record of the orders walked since the last report,
    // replaced by a record previewed meanwhile or left in place, then forgets both.
    void reportOpenRecordsLeftInPlace();
    void readOpenRecordsLeftInPlace();

    StatementRunner& m_statements;
    RunObserver* m_observer = &RunObserver::none();
    DatabaseSession& m_session;
    QList<qint64> m_walked;    // orders whose open records are not yet reported
    QSet<QString> m_previewed; // OpenRecordKey::tally() of the records previewed since the last report
};
