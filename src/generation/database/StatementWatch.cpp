// What a connection's statements met on the server, found by the connection they run on.
#include "database/StatementWatch.h"

#include "database/ConnectionLoss.h"
#include "database/ServerSilence.h"
#include "database/SqlFailure.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QSqlDatabase>
#include <QSqlError>

namespace {
// Sessions open and close on the run's helper thread and on the front end's.
QMutex watchesLock;
QHash<const QSqlDriver*, StatementWatch*>& watches() {
    static QHash<const QSqlDriver*, StatementWatch*> byDriver;
    return byDriver;
}
} // namespace

StatementWatch::~StatementWatch() {
    detach();
}

void StatementWatch::attach(const QSqlDatabase& db) {
    detach();
    m_driver = db.driver();
    if (!m_driver)
        return;
    const QMutexLocker locker(&watchesLock);
    watches().insert(m_driver, this);
}

void StatementWatch::detach() {
    if (!m_driver)
        return;
    const QMutexLocker locker(&watchesLock);
    // A driver let go and made anew at the same address belongs to another watch by now.
    const auto found = watches().constFind(m_driver);
    if (found != watches().constEnd() && found.value() == this)
        watches().erase(found);
    m_driver = nullptr;
}

StatementWatch* StatementWatch::of(const QSqlDriver* driver) {
    if (!driver)
        return nullptr;
    const QMutexLocker locker(&watchesLock);
    return watches().value(driver, nullptr);
}

void StatementWatch::reset(int timeoutSeconds) {
    m_timeoutSeconds = timeoutSeconds;
    m_silence.clear();
    m_abandoned = false;
    m_abandonedStatement.clear();
}

void StatementWatch::noteOpenFailure(const QSqlError& error, qint64 elapsedMs) {
    // A server that accepts the connection and then says nothing: its greeting is waited
    // for as any answer is.
    if (isServerSilence(error, elapsedMs, m_timeoutSeconds))
        m_silence = serverSilenceMessage(m_timeoutSeconds);
}

void StatementWatch::note(const QSqlError& error, qint64 elapsedMs, const QString& statement) {
    if (m_silence.isEmpty() && isServerSilence(error, elapsedMs, m_timeoutSeconds))
        m_silence = serverSilenceMessage(m_timeoutSeconds);
    if (!m_abandoned && (isLostWhileWaiting(error) || !m_silence.isEmpty())) {
        m_abandoned = true;
        m_abandonedStatement = statement;
    }
}

DatabaseError StatementWatch::failure(const QSqlError& error) const {
    if (!m_silence.isEmpty() && isConnectionLoss(error))
        return DatabaseError(m_silence);
    return databaseError(error, m_clusterNode);
}
