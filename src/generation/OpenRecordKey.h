// Which open records a new record replaces: the member's open records of the order and kind,
// under one company (level commissions) or whatever their company (graduation bonus). The
// removal, the preview's count of what it would take and the key a previewed record is tallied
// under all come from here, so that they cannot drift apart.
#pragma once

#include "CommissionRecord.h"

#include <QList>
#include <QString>
#include <optional>

// The session variable that closedRecordLock() sets: the number of closed records it found.
QString closedRecordsFound();

class OpenRecordKey {
public:
    static OpenRecordKey ofCompany(qint64 empresa, qint64 movimento, qint64 cliente, const QString& tipo);
    static OpenRecordKey anyCompany(qint64 movimento, qint64 cliente, const QString& tipo);
    // The keys whose removal would take `record`, an open record read back.
    static QList<OpenRecordKey> covering(const CommissionRecord& record);

    // The removal of the open records, as the ERP's other programs write it.
    QString removal() const;
    // What removal() would take, counted.
    QString count() const;

    // A level record is never written beside a closed record of its company, order, member
    // and kind, even one the ERP closes while the run goes on. Inside the member's transaction
    // closedRecordLock() locks every record of the key (open ones too, so that a closing
    // cannot start on them until the transaction ends) and notes in closedRecordsFound()
    // whether one is closed; removalUnlessClosed() and the insert then act only when none is.
    // Keys of one company are level records' and keep to this; bonus keys do not.
    bool keepsClosedRecords() const { return m_empresa.has_value(); }
    QString closedRecordLock() const;
    QString removalUnlessClosed() const;
    // What removalUnlessClosed() would take, counted, read without a lock: ClosedRecordFound
    // when a closed record of the key exists.
    QString countUnlessClosed() const;
    static constexpr int ClosedRecordFound = -1;
    // Equal for two keys exactly when their removals take the same records.
    QString tally() const;

private:
    OpenRecordKey(std::optional<qint64> empresa, qint64 movimento, qint64 cliente, const QString& tipo);
    // The removal's table and condition, after its verb.
    QString openRecords() const;
    // Every record of the key, whatever its status.
    QString keyRecords() const;

    std::optional<qint64> m_empresa; // none: every company
    qint64 m_movimento;
    qint64 m_cliente;
    QString m_tipo;
};
