// One run at a time on an ERP database: the run's claim on it, taken on the run's own
// connection before its first write, kept while it writes and let go at its end. Whichever
// front end starts a run and wherever it connects (a single server, or any node of a Galera
// cluster), a second run is refused and told who holds the database.
//
// The server decides how (wsrep_on): on a single server a user-level lock of the connection
// (ServerLockClaim), which needs no privilege and writes nothing; on a cluster node, where
// the server refuses those locks, a row of the program's table quarvel_execucao (TableClaim).
//
// A run that dies frees the database at once (its connection ends) or, cut from the network,
// after the bound: the claim sets the session's wait_timeout to it, so the server drops an
// idle connection, and with it the claim, after that many seconds; a claim row not renewed
// for as long is free again. A run that sat longer than the bound (a message box left open)
// has lost the claim, and stillHeld() says so.
#pragma once

#include "claim/ClaimKeeper.h"
#include "claim/RunHolder.h"
#include "claim/RunIdentity.h"

#include <QSqlDatabase>
#include <QVariant>
#include <memory>
#include <optional>

class RunClaim {
public:
    enum class Mechanism {
        ServerLock, // GET_LOCK on a single server
        ClaimTable, // a row of quarvel_execucao on a cluster node
    };
    // Five minutes: the longest a run that was cut from the network keeps the database.
    static constexpr int DefaultBoundSeconds = 300;

    struct Outcome {
        bool taken = false;
        RunHolder holder; // when refused: the run that holds the database, as far as known
    };

    // Works on the open connection `db` of the run (or of the set-up check), which must
    // outlive the claim; asks the server once which mechanism fits. Throws DatabaseError.
    RunClaim(QSqlDatabase& db, const RunIdentity& identity, int boundSeconds = DefaultBoundSeconds);
    // The same with the mechanism chosen by the caller: for tests of the table on a single server.
    RunClaim(QSqlDatabase& db, const RunIdentity& identity, Mechanism mechanism,
             int boundSeconds = DefaultBoundSeconds);
    // Lets the database go when still held; never throws.
    ~RunClaim();
    RunClaim(const RunClaim&) = delete;
    RunClaim& operator=(const RunClaim&) = delete;

    // The table's mechanism on a cluster node, else the lock's.
    static Mechanism mechanismFor(bool clusterNode);
    // The same, asking the server whether it is a cluster node.
    static Mechanism mechanismOf(QSqlDatabase& db);
    Mechanism mechanism() const { return m_mechanism; }
    int boundSeconds() const { return m_boundSeconds; }

    // Takes the database for this run, at once or not at all (a run never waits for
    // another); on success the session's wait_timeout becomes the bound. Taking a claim
    // still held keeps it as it is. Throws DatabaseError; on a cluster node, a user that may
    // not create quarvel_execucao gets the statement to run in the message.
    Outcome take();
    // Taken and not let go, as far as this side knows; the server's word is stillHeld().
    bool isTaken() const { return m_taken; }
    // Asks the server whether the claim is still this run's, and renews it on a cluster
    // node. False, without throwing, when the connection is gone or another run holds the
    // database; throws DatabaseError on any other failure. Also false when not taken.
    bool stillHeld();
    // The same, with why the claim is no longer this run's.
    ClaimCheck check();
    // Lets the database go and gives the session its wait_timeout back; nothing when not
    // taken, nothing to do when the connection is already gone.
    void release();
    // The run holding the database now, taking nothing and writing nothing: for the set-up
    // check, on a connection of its own. Throws DatabaseError.
    std::optional<RunHolder> currentHolder();

private:
    QSqlDatabase& m_db;
    Mechanism m_mechanism;
    int m_boundSeconds;
    std::unique_ptr<ClaimKeeper> m_keeper;
    bool m_taken = false;
    QVariant m_waitTimeout; // the session's wait_timeout before the claim
};
