// A database held through the server's user-level lock of the run's connection.
#include "claim/ServerLockClaim.h"

#include "database/CheckedQuery.h"
#include "database/ConnectionLoss.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {
// A connection's HOST in the process list is "address:port" (or a name, where the server
// resolves names); the port changes with every connection and says nothing of the computer.
// Plain string work: this runs on the run's helper thread, where a regular expression's
// per-thread matching stack, let go when the thread ends, crashed the Windows build.
QString computerOf(const QString& host) {
    const qsizetype colon = host.lastIndexOf(u':');
    if (colon <= 0 || colon == host.size() - 1)
        return host;
    for (qsizetype at = colon + 1; at < host.size(); ++at) {
        if (!host.at(at).isDigit())
            return host;
    }
    return host.left(colon);
}
} // namespace

QString ServerLockClaim::lockName() {
    // Computed by the server from the connection's own database, so that every front end and
    // every computer names the same lock whatever its settings call the database; the server
    // takes names of at most 64 characters.
    return QStringLiteral("LEFT(CONCAT('quarvel_automatico:', DATABASE()), 64)");
}

std::optional<RunHolder> ServerLockClaim::take() {
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    // A holder that lets go between the refusal and the look at who holds it leaves the
    // lock free: try again, a bounded number of times.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const QVariant taken = selectValue(query, QStringLiteral("SELECT GET_LOCK(%1, 0)").arg(lockName()));
        if (taken.isNull())
            throw DatabaseError(QStringLiteral("O servidor não deu a trava da geração de comissões (GET_LOCK "
                                               "devolveu NULL)."));
        if (taken.toInt() == 1) {
            m_connectionId = selectValue(query, QStringLiteral("SELECT CONNECTION_ID()")).toLongLong();
            return std::nullopt;
        }
        if (const std::optional<RunHolder> holder = currentHolder())
            return holder;
    }
    return RunHolder();
}

ClaimCheck ServerLockClaim::check() {
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    if (!tryExec(query, QStringLiteral("SELECT COALESCE(IS_USED_LOCK(%1) = CONNECTION_ID(), 0), CONNECTION_ID()")
                            .arg(lockName()))) {
        if (isConnectionLoss(query.lastError()))
            return connectionLostCheck(query.lastError());
        throw statementFailure(query);
    }
    ClaimCheck check;
    if (!query.next()) {
        check.state = ClaimCheck::State::NotOurs;
    } else if (m_connectionId != 0 && query.value(1).toLongLong() != m_connectionId) {
        check.state = ClaimCheck::State::ConnectionLost;
        check.serverText = QStringLiteral("a conexão foi refeita e a trava ficou com a conexão anterior");
    } else if (query.value(0).toInt() != 1) {
        check.state = ClaimCheck::State::NotOurs;
    }
    return check;
}

void ServerLockClaim::release() {
    QSqlQuery query(m_db);
    if (!tryExec(query, QStringLiteral("SELECT RELEASE_LOCK(%1)").arg(lockName())) &&
        !isConnectionLoss(query.lastError()))
        throw statementFailure(query);
}

std::optional<RunHolder> ServerLockClaim::currentHolder() {
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    const QVariant id = selectValue(query, QStringLiteral("SELECT IS_USED_LOCK(%1)").arg(lockName()));
    if (id.isNull())
        return std::nullopt;
    RunHolder holder;
    holder.connectionId = id.toLongLong();
    // A user sees its own connections in the process list, and others' only with the
    // PROCESS privilege: where the holder's row is not there, its connection is all we know.
    execChecked(
        query,
        QStringLiteral("SELECT HOST FROM information_schema.PROCESSLIST WHERE ID = %1").arg(holder.connectionId));
    if (query.next())
        holder.computer = computerOf(query.value(0).toString());
    return holder;
}
