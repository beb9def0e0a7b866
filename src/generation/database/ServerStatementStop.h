// The end, on the server, of a connection the run gave up on. When the client library drops a
// connection after TEMPO_LIMITE (or the network breaks under a statement), the server goes on
// with what it was sent: a batch's writes go on committing after the run has reported, and the
// connection keeps the run's claim until the statement ends. So the run ends that work from a
// second, short-lived connection made with the same settings (TLS, CA and name check included):
// KILL CONNECTION of the run's own connection id, then a short wait until the server's process
// list no longer has it.
//
// KILL CONNECTION rather than KILL QUERY: the client has already let the connection go, so
// nothing is lost by ending it, and ending it rolls back the transaction under way and frees
// the claim (the server's named lock, or a cluster node's lock that marks the claim row's holder
// as ended) at once. KILL QUERY would leave the connection, and with it the claim, to the server
// noticing that its client is gone: through a network that stopped answering, not before the
// session's wait_timeout.
//
// A user may end its own connections without any privilege, so the stop logs in as the run
// did. It ends only the run's own connection: the id the run read when it connected, and only
// while the server's row for that id has the run's user and the address the run's connection
// had (a proxy or a load balancer may route the second connection to another server, where
// the same id is someone else's).
#pragma once

#include "database/ConnectionSettings.h"

#include <QString>

class QSqlDatabase;
class QSqlQuery;

class ServerStatementStop {
public:
    // The run's connection as the server told it when the run connected.
    struct Target {
        qint64 id = 0; // CONNECTION_ID(); 0: unknown, nothing can be stopped
        QString host;  // its HOST in the process list ("address:port")
    };

    enum class Result {
        Stopped,     // the server was running a statement of it: killed, and gone
        StoppedIdle, // the connection was there without a statement: killed, and gone
        AlreadyGone, // the server no longer had the connection
        StillEnding, // killed, but still in the process list after the wait
        NotOurs,     // the id belongs to another connection on the server reached: left alone
        Failed,      // no connection for the stop, or the server refused the kill
    };

    struct Outcome {
        Result result = Result::Failed;
        qint64 connectionId = 0;
        QString serverStatement; // what the server was running when it was killed; empty: nothing
        QString failure;         // NotOurs and Failed: why, in the operator's words or the server's
        int waitedSeconds = 0;   // StillEnding: how long the stop waited

        // Nothing of the run's connection is left on the server: what it sent is either
        // committed or rolled back, and can be read as such.
        bool connectionGone() const;
        // What the run log and the report say of it; `cut` names in the operator's words what
        // the run gave up waiting for ("uma gravação de comissões").
        QString message(const QString& cut) const;
    };

    // The longest the stop waits for its connection and for the killed connection to go.
    static constexpr int LongestWaitSeconds = 5;

    // `settings`: those of the run's connection.
    explicit ServerStatementStop(const ConnectionSettings& settings);

    // Ends `target`'s work on the server. Throws nothing.
    Outcome stop(const Target& target);

private:
    Outcome stopOn(QSqlDatabase& db, const Target& target);
    // After KILL CONNECTION `id`: asks the server, up to LongestWaitSeconds, whether the
    // connection has left, and puts the answer into `outcome`.
    static void waitUntilGone(QSqlQuery& query, const QString& id, Outcome& outcome);

    ConnectionSettings m_settings;
};
