// What the statements on one connection met on the server: a server that fell silent for the
// whole time-out, a statement the client library gave up waiting for, a cluster node's
// failures. Every statement a run sends fails through the watch of its connection, whichever
// road it takes: the session's own (DatabaseSession::exec), or a helper handed only the
// connection (CheckedQuery: the run's claim, the cluster's questions, the period's checks),
// which finds the watch by the connection it runs on.
#pragma once

#include "core/Errors.h"

#include <QString>

class QSqlDatabase;
class QSqlDriver;
class QSqlError;

class StatementWatch {
public:
    StatementWatch() = default;
    ~StatementWatch();
    StatementWatch(const StatementWatch&) = delete;
    StatementWatch& operator=(const StatementWatch&) = delete;

    // The statements on `db` fail through this watch from now on, until detach().
    void attach(const QSqlDatabase& db);
    void detach();
    // The watch of the connection whose driver is `driver`; null where none is attached (a
    // connection of the set-up check, or a test's own).
    static StatementWatch* of(const QSqlDriver* driver);

    // For a new connection, whose statements wait at most `timeoutSeconds` (0: no time-out):
    // forgets what the earlier one met. Whether it is a cluster node is known once it opens.
    void reset(int timeoutSeconds);
    // Whether the connection reaches a node of a Galera cluster.
    void setClusterNode(bool clusterNode) { m_clusterNode = clusterNode; }
    bool isClusterNode() const { return m_clusterNode; }

    // A connection that failed to open after waiting `elapsedMs` for the server's greeting.
    void noteOpenFailure(const QSqlError& error, qint64 elapsedMs);
    // Notes what the failure of `statement`, sent `elapsedMs` ago, says of the connection: a
    // server that sent nothing for the whole time-out, a statement the server may still run.
    void note(const QSqlError& error, qint64 elapsedMs, const QString& statement);
    // The DatabaseError of `error`, once noted: after the silence the connection is gone, and
    // whatever fails next fails for that reason.
    DatabaseError failure(const QSqlError& error) const;

    bool serverFellSilent() const { return !m_silence.isEmpty(); }
    const QString& silenceMessage() const { return m_silence; }
    bool abandonedOnServer() const { return m_abandoned; }
    const QString& abandonedStatement() const { return m_abandonedStatement; }

private:
    const QSqlDriver* m_driver = nullptr;
    int m_timeoutSeconds = 0;
    bool m_clusterNode = false;
    QString m_silence; // why the connection was dropped: the server fell silent
    bool m_abandoned = false;
    QString m_abandonedStatement;
};
