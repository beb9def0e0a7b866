// The writes of a preview: counted and reported, never made.
#include "run/writers/PreviewRecordWriter.h"

#include "database/DatabaseSession.h"
#include "run/FailedMember.h"
#include "run/RunObserver.h"
#include "run/StatementRunner.h"
#include "statements/CommissionColumns.h"
#include "statements/CommissionStatements.h"
#include "statements/OpenRecordStatements.h"

#include "core/Errors.h"
#include "core/FailureMessage.h"

#include <QSqlQuery>

namespace {
// Orders per read of the open records a preview would leave: few statements, and a short
// list of previewed records to hold meanwhile.
constexpr int LeftInPlaceBatch = 500;
} // namespace

PreviewRecordWriter::PreviewRecordWriter(StatementRunner& statements)
    : m_statements(statements), m_session(statements.session()) {}

namespace {
// The removal's own condition, read instead of deleted: under the same rule as the write's,
// a record whose key has a closed record now is not written.
QString countStatement(const OpenRecordRemoval& removal) {
    return openRecordsCountUnlessClosed(removal.key);
}

// The count stands in for the removal, and its failure is told as the removal's would be.
FailedMember memberOf(const CommissionRecord& record) {
    return {record.movimento, record.cliente, record.tipo};
}
} // namespace

// A failure takes the same road as the removal's would: shown with the member passed over,
// or the end of the run.
void PreviewRecordWriter::replaceOpenRecord(const OpenRecordRemoval& removal, const CommissionRecord& record) {
    int replaced = 0;
    const auto countOpenRecords = [&] {
        m_session.lookup(countStatement(removal), [&](QSqlQuery& query) {
            if (query.next())
                replaced = query.value(0).toInt();
        });
    };
    if (removal.onFailure == OpenRecordRemoval::OnFailure::ShowAndSkipMember) {
        try {
            countOpenRecords();
        } catch (...) {
            m_statements.showStatementFailure(currentFailureMessage(QStringLiteral("falha desconhecida")),
                                              QStringLiteral("E"), memberOf(record));
            return;
        }
    } else {
        try {
            countOpenRecords();
        } catch (...) {
            rethrowNamed(std::current_exception(), failurePrefix(memberOf(record), FailedStep::Removal));
        }
    }
    previewed(removal, record, replaced);
}

BatchedWrite PreviewRecordWriter::batchedWrite(const OpenRecordRemoval& removal, const CommissionRecord& record, int) {
    BatchedWrite write(removal, record);
    write.statements << countStatement(removal);
    write.removalStatement = 0;
    return write;
}

BatchedOrder PreviewRecordWriter::batchedOrder(const QList<BatchedWrite>& writes) {
    BatchedOrder order{.writes = writes, .sent = {}};
    for (int i = 0; i < writes.size(); ++i)
        order.sent.append(writes[i].statements.first(), StatementPlace::Role::Removal, i);
    return order;
}

// Nothing to settle: a count that failed stopped the counts after it, which are made one by
// one when their turn comes.
QVector<WriteOutcome> PreviewRecordWriter::settleBatchedOrder(const BatchedOrder& order,
                                                              const BatchedWriteResult& result) {
    QVector<WriteOutcome> outcomes(order.writes.size());
    for (int i = 0; i < outcomes.size(); ++i) {
        if (i == result.failedStatement) {
            outcomes[i].kind = WriteOutcome::Kind::RemovalFailed;
            outcomes[i].failure = std::make_exception_ptr(m_session.failure(result.failure, result.sentAt));
            break;
        }
        if (i >= result.statements.size())
            break;
        outcomes[i].kind = WriteOutcome::Kind::Written;
        outcomes[i].replaced = result.statements[i].first.toInt();
    }
    return outcomes;
}

void PreviewRecordWriter::finishBatchedWrite(const BatchedWrite& write, const WriteOutcome& outcome) {
    switch (outcome.kind) {
    case WriteOutcome::Kind::Written:
        previewed(write.removal, write.record, outcome.replaced);
        return;
    case WriteOutcome::Kind::RemovalFailed:
    case WriteOutcome::Kind::Failed:
        if (write.removal.onFailure != OpenRecordRemoval::OnFailure::ShowAndSkipMember)
            rethrowNamed(outcome.failure, failurePrefix(memberOf(write.record), FailedStep::Removal));
        m_statements.showStatementFailure(failureMessage(outcome.failure, QStringLiteral("falha desconhecida")),
                                          QStringLiteral("E"), memberOf(write.record));
        return;
    case WriteOutcome::Kind::NotRun:
    case WriteOutcome::Kind::ClosedDuringRun:
        replaceOpenRecord(write.removal, write.record);
        return;
    }
}

void PreviewRecordWriter::previewed(const OpenRecordRemoval& removal, const CommissionRecord& record, int replaced) {
    if (replaced == ClosedRecordFound) {
        // The open records stay as they are: a run would leave them beside the closed one.
        m_observer->closedRecordKept(record.movimento, record.cliente, record.tipo);
        m_observer->recordClosedDuringRun(record);
        return;
    }
    m_previewed.insert(removal.key.tally());
    m_observer->recordWritten(record, replaced);
}

void PreviewRecordWriter::walkStarted() {
    m_walked.clear();
    m_previewed.clear();
}

void PreviewRecordWriter::orderWalked(qint64 pedido) {
    m_walked << pedido;
    if (m_walked.size() == LeftInPlaceBatch)
        reportOpenRecordsLeftInPlace();
}

void PreviewRecordWriter::walkEnded() {
    reportOpenRecordsLeftInPlace();
}

void PreviewRecordWriter::reportOpenRecordsLeftInPlace() {
    if (!m_walked.isEmpty()) {
        try {
            readOpenRecordsLeftInPlace();
        } catch (const DatabaseError& error) {
            m_observer->openRecordsLeftInPlaceUnread(error.message());
        }
    }
    m_walked.clear();
    m_previewed.clear();
}

void PreviewRecordWriter::readOpenRecordsLeftInPlace() {
    m_session.lookup(openRecordsOfOrders(m_walked), [&](QSqlQuery& query) {
        while (query.next()) {
            const CommissionRecord record = commissionRecordAt(query);
            bool replaced = false;
            for (const OpenRecordKey& key : OpenRecordKey::covering(record))
                replaced = replaced || m_previewed.contains(key.tally());
            if (replaced)
                m_observer->openRecordReplaced(record);
            else
                m_observer->openRecordLeftInPlace(record);
        }
    });
}
