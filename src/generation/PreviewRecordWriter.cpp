// The writes of a preview: counted and reported, never made.
#include "PreviewRecordWriter.h"

#include "CommissionColumns.h"
#include "CommissionStatements.h"
#include "DatabaseSession.h"
#include "RunObserver.h"

#include "Errors.h"
#include "FailureMessage.h"

#include <QSqlQuery>

namespace {
// Orders per read of the open records a preview would leave: few statements, and a short
// list of previewed records to hold meanwhile.
constexpr int LeftInPlaceBatch = 500;
} // namespace

PreviewRecordWriter::PreviewRecordWriter(DatabaseSession& session) : m_session(session) {}

namespace {
// The removal's own condition, read instead of deleted: under the same rule as the write's,
// a level record whose key has a closed record now is not written.
QString countStatement(const OpenRecordRemoval& removal) {
    return removal.key.keepsClosedRecords() ? removal.key.countUnlessClosed() : removal.key.count();
}
} // namespace

// A failure takes the same road as the removal's would: shown with the member passed over,
// or the end of the run.
void PreviewRecordWriter::replaceOpenRecord(const OpenRecordRemoval& removal, NamedStatement& insert,
                                            const CommissionRecord& record) {
    Q_UNUSED(insert);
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
            m_session.showStatementFailure(currentFailureMessage(QStringLiteral("falha desconhecida")),
                                           QStringLiteral("E"));
            return;
        }
    } else {
        countOpenRecords();
    }
    previewed(removal, record, replaced);
}

BatchedWrite PreviewRecordWriter::batchedWrite(const OpenRecordRemoval& removal, NamedStatement& insert,
                                               const CommissionRecord& record) {
    Q_UNUSED(insert);
    BatchedWrite write{removal, record, countStatement(removal), 1, 0, {}};
    write.bytes = utf8Bytes(write.text);
    return write;
}

void PreviewRecordWriter::finishBatchedWrite(const BatchedWrite& write, const BatchedWriteResult& result) {
    if (result.failedStatement >= 0) {
        const DatabaseError error = m_session.failure(result.failure, result.sentAt);
        if (write.removal.onFailure != OpenRecordRemoval::OnFailure::ShowAndSkipMember)
            throw error;
        m_session.showStatementFailure(error.message(), QStringLiteral("E"));
        return;
    }
    const QVariant count = result.statements.isEmpty() ? QVariant() : result.statements.first().first;
    previewed(write.removal, write.record, count.toInt());
}

void PreviewRecordWriter::previewed(const OpenRecordRemoval& removal, const CommissionRecord& record, int replaced) {
    if (replaced == OpenRecordKey::ClosedRecordFound) {
        // The open records stay as they are: a run would leave them beside the closed one.
        m_session.observer().closedRecordKept(record.movimento, record.cliente, record.tipo);
        m_session.observer().recordClosedDuringRun(record);
        return;
    }
    m_previewed.insert(removal.key.tally());
    m_session.observer().recordWritten(record, replaced);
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
            m_session.observer().openRecordsLeftInPlaceUnread(error.message());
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
                m_session.observer().openRecordReplaced(record);
            else
                m_session.observer().openRecordLeftInPlace(record);
        }
    });
}
