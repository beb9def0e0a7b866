// A run's database session: the connection `con`, fitted to the run's statements when it
// opens, and the queries on it; running a statement with its failure. Every statement of a
// run passes through here. What the operator sees of a failure is the run's business
// (run/StatementRunner.h): the session only talks to the database.
#pragma once

#include "database/ConnectionSettings.h"
#include "database/ServerStatementStop.h"
#include "database/StatementWatch.h"

#include "core/Errors.h"

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <functional>

class QSqlError;

class DatabaseSession {
public:
    DatabaseSession();
    ~DatabaseSession();
    DatabaseSession(const DatabaseSession&) = delete;
    DatabaseSession& operator=(const DatabaseSession&) = delete;

    // Closes the connection, if open. Every query made on it elsewhere must have been let go.
    void close();
    // Closes the earlier connection, if any, and takes `settings` for the next open().
    void prepare(const ConnectionSettings& settings);
    // False when the connection must not be tried (connectionRefusal()), the server cannot be
    // reached or refuses the login, or TLS was asked for and the session is not encrypted.
    // Then fits the session's sql_mode to the run's statements (sessionModeStatement()), one
    // statement that throws DatabaseError when it fails. Reads no box, so it may run on a
    // helper thread.
    bool open();
    QSqlDatabase& connection() { return con; }
    // Whether the open connection reaches a node of a Galera cluster (its reads are then causal).
    bool isClusterNode() const { return m_watch.isClusterNode(); }
    // The client library's or server's reason why open() failed, or the program's own.
    QString connectionFailure() const;

    // The failure of a statement sent when `sent` started. A server that sent nothing for
    // the whole time-out (the client library then drops the connection) fails it with
    // serverSilenceMessage(), and so every statement after it.
    DatabaseError failure(const QSqlError& error, const QElapsedTimer& sent);
    // The server stopped answering and the connection is gone.
    bool serverFellSilent() const { return m_watch.serverFellSilent(); }
    // Why: serverSilenceMessage() for the statement that met the silence.
    const QString& silenceMessage() const { return m_watch.silenceMessage(); }

    // The settings the connection was opened with (prepare()).
    const ConnectionSettings& settings() const { return m_settings; }
    // The open connection as the server knows it, read once when it opened: what a stop of
    // its work on the server (ServerStatementStop) aims at. Kept after it closes.
    const ServerStatementStop::Target& serverConnection() const { return m_serverConnection; }
    // The client library dropped the connection while it waited for the answer to a
    // statement (the server silent for the time-out, or a network that broke): the server may
    // still be working on what it was sent.
    bool abandonedOnServer() const { return m_watch.abandonedOnServer(); }
    // The text of that statement, as it was sent; empty when not known.
    const QString& abandonedStatement() const { return m_watch.abandonedStatement(); }

    // Runs `sql` on `query`; throws DatabaseError with the server's message.
    QSqlQuery& exec(QSqlQuery& query, const QString& sql);
    // Runs a lookup on Qaux and hands the result, before its first row, to `read`; Qaux is
    // closed again however `read` ends, so the next statement starts from a clean state.
    void lookup(const QString& sql, const std::function<void(QSqlQuery&)>& read);

    // The query the writes run on; let go, like every query here, when the connection closes.
    QSqlQuery& writeQuery() { return Query2; }

private:
    // Marks the statement in flight (its text) while `sql` runs through exec() or lookup().
    class InFlight;

    QString m_connectionName;
    ConnectionSettings m_settings;
    NetworkSettings m_network;
    QString m_refusal; // why the connection is not, or no longer, used
    ServerStatementStop::Target m_serverConnection;
    // The statement exec() or lookup() runs now; a failure outside both is a write sent on
    // writeQuery() (whose text the query keeps).
    QString m_inFlight;
    QSqlDatabase con;
    // What the statements on `con` met, the claim's and the checks' as well as the session's.
    StatementWatch m_watch;
    QSqlQuery Query2; // the writes: replaces of open records
    QSqlQuery Qaux;   // lookups and the statement runner
};
