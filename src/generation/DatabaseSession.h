// A run's database session: the connection `con`, fitted to the run's statements when it
// opens, and the queries on it; running a statement with its failure, and the statement
// runner ExecutaSQL with the display of its failures. Every statement of a run passes through
// here; its writes pass through a RecordWriter, which runs them here too.
#pragma once

#include "ConnectionSettings.h"

#include "Errors.h"

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <functional>

class QSqlError;

class RunObserver;
class RunWindow;

class DatabaseSession {
public:
    explicit DatabaseSession(RunWindow& window);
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
    bool isClusterNode() const { return m_clusterNode; }
    // The client library's or server's reason why open() failed, or the program's own.
    QString connectionFailure() const;

    // The failure of a statement sent when `sent` started. A server that sent nothing for
    // the whole time-out (the client library then drops the connection) fails it with
    // serverSilenceMessage(), and so every statement after it.
    DatabaseError failure(const QSqlError& error, const QElapsedTimer& sent);
    // The server stopped answering and the connection is gone.
    bool serverFellSilent() const { return !m_silence.isEmpty(); }

    // Who is told of every write and every failure; never null (a watcher that ignores all
    // by default).
    void setObserver(RunObserver& observer) { m_observer = &observer; }
    RunObserver& observer() const { return *m_observer; }
    // Called each time a statement's failure box has closed (showStatementFailure); what it
    // throws ends the run.
    void setAfterMessage(std::function<void()> afterMessage) { m_afterMessage = std::move(afterMessage); }

    // Runs `sql` on `query`; throws DatabaseError with the server's message.
    QSqlQuery& exec(QSqlQuery& query, const QString& sql);
    // Runs a lookup on Qaux and hands the result, before its first row, to `read`; Qaux is
    // closed again however `read` ends, so the next statement starts from a clean state.
    void lookup(const QString& sql, const std::function<void(QSqlQuery&)>& read);

    // Mode "E" executes; any other mode returns the first column of the first row. A failure
    // is shown in a message box and returns "ERRO"; it never reaches the caller.
    QString ExecutaSQL(const QString& sql, const QString& modo);
    // Tells the observer and shows "Erro na consulta SQL. ERRO: " + `failure`, as ExecutaSQL
    // shows its failures; mode "E" is a removal, any other a check. Once the server has
    // fallen silent it throws that failure instead: nothing after it could run, and a message
    // box would hold an unattended machine until someone clicks it.
    void showStatementFailure(const QString& failure, const QString& modo);

    // The query the writes run on; let go, like every query here, when the connection closes.
    QSqlQuery& writeQuery() { return Query2; }

private:
    RunWindow& m_window;
    RunObserver* m_observer;
    std::function<void()> m_afterMessage;
    QString m_connectionName;
    NetworkSettings m_network;
    QString m_refusal; // why the connection is not, or no longer, used
    QString m_silence; // why the connection was dropped: the server fell silent
    bool m_clusterNode = false;
    QSqlDatabase con;
    QSqlQuery Query2; // the writes: replaces of open records
    QSqlQuery Qaux;   // lookups and the statement runner
};
