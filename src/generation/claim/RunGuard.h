// One run at a time, as a run lives it: its claim on the ERP database (RunClaim) taken on the
// session's connection right after it connects and before its first write, asked for again
// between orders and after every message box, and let go however the run ends. A run that
// meets another writes nothing; a run that lost its claim writes nothing more. A preview,
// which writes nothing, takes no part.
#pragma once

#include "claim/RunClaim.h"
#include "claim/RunIdentity.h"

#include <QElapsedTimer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class DatabaseSession;

class RunGuard {
public:
    explicit RunGuard(DatabaseSession& session);
    ~RunGuard();
    RunGuard(const RunGuard&) = delete;
    RunGuard& operator=(const RunGuard&) = delete;

    // The program a refused run on another computer is told of ("QuarvelAutomatico",
    // "quarvel-gerar"); the computer is this one's name.
    void setProgram(const QString& program) { m_identity.program = program; }
    // Off for a preview.
    void setEnabled(bool enabled) { m_enabled = enabled; }
    // How long a run cut from the network keeps the database (RunClaim); short in tests.
    void setBoundSeconds(int seconds) { m_boundSeconds = seconds; }
    // The way to hold the database, instead of the one the server calls for: for tests of the
    // cluster's table on a single server.
    void setMechanism(std::optional<RunClaim::Mechanism> mechanism) { m_mechanism = mechanism; }

    // Who hears of a claim lost, with the message the run ends with, before ClaimLost is
    // thrown.
    void setOnClaimLost(std::function<void(const QString&)> onClaimLost) { m_onClaimLost = std::move(onClaimLost); }

    // Takes the database for the run on the session's open connection: nothing when taken (or
    // when the guard is off), else why the run must write nothing. Tells no one: it runs on
    // the helper thread. Throws DatabaseError.
    std::optional<QString> take();
    // Between orders: asks the server at most every few seconds (renewing the claim where it
    // must be). When the claim is lost, tells setOnClaimLost()'s listener and throws ClaimLost.
    void keepBetweenOrders();
    // After a wait of unknown length (a message box may stay open for hours): asks at once.
    void keepAfterWait();
    // Lets the database go; nothing when not taken. Never throws: the connection's end or the
    // bound frees the database anyway.
    void release() noexcept;

    // Why a run lost its claim, as far as it can tell.
    enum class LossCause {
        Unknown,        // the claim is gone, and nothing says how
        ConnectionLost, // the connection that held it ended (a server restarted, a node gone)
        Silent,         // the run said nothing to the server for longer than the bound
        TakenOver,      // a cluster's row taken by another run within the bound: this run's node
                        // was seen outside the cluster, or the row was deleted by hand
    };

    // The message of a run refused because `holder` has the database.
    static QString refusalMessage(const RunHolder& holder);
    // The message of a run that lost its claim of bound `boundSeconds` for `cause`; `holder`
    // is the run that has the database now, if known.
    static QString lostMessage(LossCause cause, int boundSeconds, const std::optional<RunHolder>& holder);

private:
    void keep();
    // Between two questions while the run walks: well inside the bound, so that a claim
    // that must be renewed never lapses under a run that is working.
    int checkIntervalMs() const;

    DatabaseSession& m_session;
    RunIdentity m_identity;
    bool m_enabled = true;
    int m_boundSeconds = RunClaim::DefaultBoundSeconds;
    std::optional<RunClaim::Mechanism> m_mechanism;
    std::unique_ptr<RunClaim> m_claim;
    std::function<void(const QString&)> m_onClaimLost;
    QElapsedTimer m_sinceAsked; // since the server last said the claim was this run's
};
