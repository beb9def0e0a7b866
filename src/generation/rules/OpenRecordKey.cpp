// The key of a member's open records, and the tally it yields.
#include "rules/OpenRecordKey.h"

// The constructor is private, so keys come only from the two factories below: one always sets a
// company, the other never does.
OpenRecordKey::OpenRecordKey(std::optional<qint64> empresa, qint64 movimento, qint64 cliente, const QString& tipo)
    : m_empresa(empresa), m_movimento(movimento), m_cliente(cliente), m_tipo(tipo) {}

OpenRecordKey OpenRecordKey::ofCompany(qint64 empresa, qint64 movimento, qint64 cliente, const QString& tipo) {
    return OpenRecordKey(empresa, movimento, cliente, tipo);
}

OpenRecordKey OpenRecordKey::anyCompany(qint64 movimento, qint64 cliente, const QString& tipo) {
    return OpenRecordKey(std::nullopt, movimento, cliente, tipo);
}

// An open record can be taken by a removal under its own company or by one that ignores the
// company, so both keys are returned.
QList<OpenRecordKey> OpenRecordKey::covering(const CommissionRecord& record) {
    return {ofCompany(record.empresa, record.movimento, record.cliente, record.tipo),
            anyCompany(record.movimento, record.cliente, record.tipo)};
}

QString OpenRecordKey::tally() const {
    const auto code = [](qint64 value) { return QString::number(value); };
    // Movimento 7, tipo X, cliente 42 gives 7|X|42|1 under company 1 and 7|X|42| under none, so no
    // company stays distinct from company 0.
    return code(m_movimento) + QLatin1Char('|') + m_tipo + QLatin1Char('|') + code(m_cliente) + QLatin1Char('|') +
           (m_empresa ? code(*m_empresa) : QString());
}
