// The run's statement runner.
#include "run/StatementRunner.h"

#include "database/DatabaseSession.h"
#include "run/RunObserver.h"
#include "run/RunWindow.h"

#include "core/Errors.h"
#include "core/FailureMessage.h"

#include <QSqlQuery>

StatementRunner::StatementRunner(DatabaseSession& session, RunWindow& window) : m_session(session), m_window(window) {}

QString StatementRunner::ExecutaSQL(const QString& sql, const QString& modo, const FailedMember& member) {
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
    showStatementFailure(failure, modo, member);
    return QStringLiteral("ERRO");
}

void StatementRunner::showStatementFailure(const QString& failure, const QString& modo, const FailedMember& member) {
    const bool removal = modo == QLatin1String("E");
    const FailedStep step = removal ? FailedStep::Removal : FailedStep::Check;
    if (m_session.serverFellSilent())
        throw DatabaseError(m_session.silenceMessage(), failurePrefix(member, step));
    const QString message = QStringLiteral("Erro na consulta SQL. ERRO: ") + failure;
    // The log, the report and standard error name whose amounts stayed old; an unnamed
    // failure keeps the box's own words.
    const QString named = member.known() ? failureText(member, step, failure) : message;
    if (m_beforeMessage)
        m_beforeMessage({named, removal, member});
    m_window.showStatementFailure(message, named);
    if (m_afterMessage)
        m_afterMessage();
}

void ShownFailure::tellTo(RunObserver& observer) const {
    if (removal)
        observer.removalFailed(named, member);
    else
        observer.checkFailed(named, member);
}
