// The run's statement runner: ExecutaSQL and the display of a failed statement. The session
// below it only talks to the database; what the operator sees of a failed statement is decided
// here. Who hears of the failure is the run's to say: it is handed each one, named, just before
// its box opens (setBeforeMessage()).
#pragma once

#include "run/FailedMember.h"

#include <QString>
#include <functional>

class DatabaseSession;
class RunObserver;
class RunWindow;

// A failed statement about to be shown: its operator's sentence (the order and the member named
// before the server's words, or the box's own words when nobody is known), what it was and whom
// it was about.
struct ShownFailure {
    QString named;
    bool removal = false; // a removal (ExecutaSQL's mode "E"); otherwise a check
    FailedMember member;

    // Tells `observer` of the failure: removalFailed() or checkFailed().
    void tellTo(RunObserver& observer) const;
};

class StatementRunner {
public:
    StatementRunner(DatabaseSession& session, RunWindow& window);

    DatabaseSession& session() const { return m_session; }

    // Called each time a statement's failure box has closed (showStatementFailure); what it
    // throws ends the run.
    void setAfterMessage(std::function<void()> afterMessage) { m_afterMessage = std::move(afterMessage); }
    // Called with each failure before its box opens: nothing the run holds on the server may stay
    // locked while it is open, and whoever watches the run hears of it before a box that may
    // stay open for hours.
    void setBeforeMessage(std::function<void(const ShownFailure&)> beforeMessage) {
        m_beforeMessage = std::move(beforeMessage);
    }

    // Mode "E" executes; any other mode returns the first column of the first row. A failure
    // is shown in a message box and returns "ERRO"; it never reaches the caller. `member` is
    // whom the statement was about, named in the failure.
    QString ExecutaSQL(const QString& sql, const QString& modo, const FailedMember& member = {});
    // Shows "Erro na consulta SQL. ERRO: " + `failure`, as ExecutaSQL shows its failures, after
    // handing the same failure with `member` named to setBeforeMessage()'s function; mode "E" is
    // a removal, any other a check. Once the server has fallen silent it throws that failure instead, named: nothing
    // after it could run, and a message box would hold an unattended machine until someone
    // clicks it.
    void showStatementFailure(const QString& failure, const QString& modo, const FailedMember& member = {});

private:
    DatabaseSession& m_session;
    RunWindow& m_window;
    std::function<void(const ShownFailure&)> m_beforeMessage;
    std::function<void()> m_afterMessage;
};
