// The key of a member's open records, and the statements and tally it yields.
#include "OpenRecordKey.h"

namespace {
QString code(qint64 value) {
    return QString::number(value);
}
} // namespace

OpenRecordKey::OpenRecordKey(std::optional<qint64> empresa, qint64 movimento, qint64 cliente, const QString& tipo)
    : m_empresa(empresa), m_movimento(movimento), m_cliente(cliente), m_tipo(tipo) {}

OpenRecordKey OpenRecordKey::ofCompany(qint64 empresa, qint64 movimento, qint64 cliente, const QString& tipo) {
    return OpenRecordKey(empresa, movimento, cliente, tipo);
}

OpenRecordKey OpenRecordKey::anyCompany(qint64 movimento, qint64 cliente, const QString& tipo) {
    return OpenRecordKey(std::nullopt, movimento, cliente, tipo);
}

QList<OpenRecordKey> OpenRecordKey::covering(const CommissionRecord& record) {
    return {ofCompany(record.empresa, record.movimento, record.cliente, record.tipo),
            anyCompany(record.movimento, record.cliente, record.tipo)};
}

// The two conditions list their terms in different orders, blanks included, as the ERP's
// other programs do, so that the statements compare with theirs in the server's log. The kind
// is one of the generator's own constants, never outside input.
QString OpenRecordKey::openRecords() const {
    if (m_empresa)
        return QStringLiteral("comissao_clie  where empresa = ") + code(*m_empresa) +
               QStringLiteral(" and movimento = ") + code(m_movimento) + QStringLiteral(" and cliente = ") +
               code(m_cliente) + QStringLiteral(" and tipo = \"") + m_tipo + QStringLiteral("\" and status = \"A\" ");
    return QStringLiteral("comissao_clie  where movimento = ") + code(m_movimento) + QStringLiteral(" and tipo = \"") +
           m_tipo + QStringLiteral("\" and status = \"A\" ") + QStringLiteral(" and cliente = ") + code(m_cliente);
}

QString OpenRecordKey::removal() const {
    return QStringLiteral("delete from ") + openRecords();
}

QString OpenRecordKey::count() const {
    return QStringLiteral("select count(*) from ") + openRecords();
}

// The server's session variable that carries the lock's finding to the statements after it,
// in the same multi-statement: no round trip between the check and the write.
QString closedRecordsFound() {
    return QStringLiteral("@quarvel_fechados");
}

QString OpenRecordKey::keyRecords() const {
    Q_ASSERT(m_empresa);
    return QStringLiteral("comissao_clie where empresa = ") + code(m_empresa.value_or(0)) +
           QStringLiteral(" and movimento = ") + code(m_movimento) + QStringLiteral(" and cliente = ") +
           code(m_cliente) + QStringLiteral(" and tipo = \"") + m_tipo + QLatin1Char('"');
}

// A locking read sees the latest committed state and waits for a closing that holds one of
// the key's records, under REPEATABLE READ and READ COMMITTED alike; the status compares as
// the read-time check compares it. On a cluster, a closing committed on another node that
// this read missed conflicts with the transaction's own writes and is retried as a deadlock.
QString OpenRecordKey::closedRecordLock() const {
    return QStringLiteral("select coalesce(sum(status = \"F\"), 0) into ") + closedRecordsFound() +
           QStringLiteral(" from ") + keyRecords() + QStringLiteral(" for update");
}

QString OpenRecordKey::removalUnlessClosed() const {
    return removal() + QStringLiteral(" and ") + closedRecordsFound() + QStringLiteral(" = 0");
}

QString OpenRecordKey::countUnlessClosed() const {
    return QStringLiteral("select if(exists(select 1 from ") + keyRecords() + QStringLiteral(" and status = \"F\"), ") +
           code(ClosedRecordFound) + QStringLiteral(", count(*)) from ") + openRecords();
}

QString OpenRecordKey::tally() const {
    return code(m_movimento) + QLatin1Char('|') + m_tipo + QLatin1Char('|') + code(m_cliente) + QLatin1Char('|') +
           (m_empresa ? code(*m_empresa) : QString());
}
