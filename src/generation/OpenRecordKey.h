// Which open records a new record replaces: the member's open records of the order and kind,
// under one company (level commissions) or whatever their company (graduation bonus). The
// removal, the preview's count of what it would take and the key a previewed record is tallied
// under all come from here, so that they cannot drift apart.
#pragma once

#include "CommissionRecord.h"

#include <QList>
#include <QString>
#include <optional>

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
    // Equal for two keys exactly when their removals take the same records.
    QString tally() const;

private:
    OpenRecordKey(std::optional<qint64> empresa, qint64 movimento, qint64 cliente, const QString& tipo);
    // The removal's table and condition, after its verb.
    QString openRecords() const;

    std::optional<qint64> m_empresa; // none: every company
    qint64 m_movimento;
    qint64 m_cliente;
    QString m_tipo;
};
