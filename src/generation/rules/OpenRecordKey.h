// Which open records a new record replaces: the member's open records of the order and kind,
// under one company (level commissions) or whatever their company (graduation bonus). The
// statements that remove or count them (statements/OpenRecordStatements.h) and the key a
// previewed record is tallied under all come from here, so that they cannot drift apart.
#pragma once

#include "rules/CommissionRecord.h"

#include <QList>
#include <QString>
#include <optional>

class OpenRecordKey {
public:
    static OpenRecordKey ofCompany(qint64 empresa, qint64 movimento, qint64 cliente, const QString& tipo);
    static OpenRecordKey anyCompany(qint64 movimento, qint64 cliente, const QString& tipo);
    // The keys whose removal would take `record`, an open record read back.
    static QList<OpenRecordKey> covering(const CommissionRecord& record);

    // No record is written beside a closed record of its key, even one the ERP closes while the
    // run goes on: a level record's key is of one company, a bonus's of every company.
    // Equal for two keys exactly when their removals take the same records.
    QString tally() const;

    const std::optional<qint64>& empresa() const { return m_empresa; } // none: every company
    qint64 movimento() const { return m_movimento; }
    qint64 cliente() const { return m_cliente; }
    const QString& tipo() const { return m_tipo; }

private:
    OpenRecordKey(std::optional<qint64> empresa, qint64 movimento, qint64 cliente, const QString& tipo);

    std::optional<qint64> m_empresa;
    qint64 m_movimento;
    qint64 m_cliente;
    QString m_tipo;
};
