// The run's claim on its ERP database.
#include "claim/RunClaim.h"

#include "claim/ServerLockClaim.h"
#include "claim/TableClaim.h"
#include "database/CheckedQuery.h"
#include "database/ClusterNode.h"
#include "database/ConnectionLoss.h"

#include <QSqlError>
#include <QSqlQuery>

RunClaim::RunClaim(QSqlDatabase& db, const RunIdentity& identity, int boundSeconds)
    : RunClaim(db, identity, mechanismOf(db), boundSeconds) {}

RunClaim::RunClaim(QSqlDatabase& db, const RunIdentity& identity, Mechanism mechanism, int boundSeconds)
    : m_db(db), m_mechanism(mechanism), m_boundSeconds(boundSeconds) {
    if (mechanism == Mechanism::ServerLock)
        m_keeper = std::make_unique<ServerLockClaim>(db);
    else
        m_keeper = std::make_unique<TableClaim>(db, identity, boundSeconds);
}

RunClaim::~RunClaim() {
    try {
        release();
    } catch (...) {
        // The connection's end lets go of the lock, and the bound of the row.
    }
}

RunClaim::Mechanism RunClaim::mechanismFor(bool clusterNode) {
    // A user-level lock would hold on this node alone whenever the server is a cluster member.
    return clusterNode ? Mechanism::ClaimTable : Mechanism::ServerLock;
}

RunClaim::Mechanism RunClaim::mechanismOf(QSqlDatabase& db) {
    return mechanismFor(isClusterNode(db));
}

RunClaim::Outcome RunClaim::take() {
    Outcome outcome;
    // Taken twice, the server's lock would count two and stay after one release.
    if (m_taken && m_keeper->check().held()) {
        outcome.taken = true;
        return outcome;
    }
    m_taken = false;
    if (const std::optional<RunHolder> holder = m_keeper->take()) {
        outcome.holder = *holder;
        return outcome;
    }
    try {
        QSqlQuery query(m_db);
        query.setForwardOnly(true);
        m_waitTimeout = selectValue(query, QStringLiteral("SELECT @@SESSION.wait_timeout"));
        execChecked(query, QStringLiteral("SET SESSION wait_timeout = %1").arg(m_boundSeconds));
    } catch (...) {
        m_keeper->release();
        throw;
    }
    m_taken = true;
    outcome.taken = true;
    return outcome;
}

bool RunClaim::stillHeld() {
    return check().held();
}

ClaimCheck RunClaim::check() {
    ClaimCheck result;
    if (!m_taken) {
        result.state = ClaimCheck::State::NotOurs;
        return result;
    }
    // A connection the run closed has let the claim go with it.
    if (!m_db.isOpen()) {
        result.state = ClaimCheck::State::ConnectionLost;
        return result;
    }
    return m_keeper->check();
}

void RunClaim::release() {
    if (!m_taken)
        return;
    m_taken = false;
    if (!m_db.isOpen())
        return;
    m_keeper->release();
    QSqlQuery query(m_db);
    if (!tryExec(query, QStringLiteral("SET SESSION wait_timeout = %1").arg(m_waitTimeout.toLongLong())) &&
        !isConnectionLoss(query.lastError()))
        throw statementFailure(query);
}

std::optional<RunHolder> RunClaim::currentHolder() {
    return m_keeper->currentHolder();
}
