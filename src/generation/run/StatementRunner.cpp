// The run's statement runner.
#include "run/StatementRunner.h"

#include "database/DatabaseSession.h"
#include "run/RunObserver.h"
#include "run/RunWindow.h"

#include "core/Errors.h"
#include "core/FailureMessage.h"

#include <QSqlQuery>

namespace {
// Watches nothing: a run without a watcher.
RunObserver& noObserver() {
    static RunObserver none;
    return none;
}
} // namespace

StatementRunner::StatementRunner(DatabaseSession& session, RunWindow& window)
    : m_session(session), m_window(window), m_observer(&noObserver()) {}

QString StatementRunner::ExecutaSQL(const QString& sql, const QString& modo) {
    QString result;
    QString failure;
    // A flag rather than a non-empty message marks the failure: a driver may report one
    // with no text at all, and that must still read as "ERRO", not as an empty result.
    bool failed = false;
    try {
        m_session.lookup(sql, [&](QSqlQuery& query) {
            if (modo != QLatin1String("E") && query.next() && !query.value(0).isNull())
                result = query.value(0).toString();
        });
    } catch (...) {
        failed = true;
        failure = currentFailureMessage(QStringLiteral("falha desconhecida"));
    }
    if (!failed)
        return result;
    showStatementFailure(failure, modo);
    return QStringLiteral("ERRO");
}

void StatementRunner::showStatementFailure(const QString& failure, const QString& modo) {
    if (m_session.serverFellSilent())
        throw DatabaseError(m_session.silenceMessage());
    if (m_beforeMessage)
        m_beforeMessage();
    const QString message = QStringLiteral("Erro na consulta SQL. ERRO: ") + failure;
    if (modo == QLatin1String("E"))
        m_observer->removalFailed(message);
    else
        m_observer->checkFailed(message);
    m_window.showMessage(message);
    if (m_afterMessage)
        m_afterMessage();
}
