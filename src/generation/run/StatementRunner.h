// The run's statement runner: ExecutaSQL with the display of its failures, and the observer
// told of every write and failure. The session below it only talks to the database; what the
// operator sees of a failed statement, and who hears of it, is decided here.
#pragma once

#include "run/FailedMember.h"

#include <QString>
#include <functional>

class DatabaseSession;
class RunObserver;
class RunWindow;

class StatementRunner {
public:
    StatementRunner(DatabaseSession& session, RunWindow& window);

    DatabaseSession& session() const { return m_session; }

    // Who is told of every write and every failure; never null (a watcher that ignores all
    // by default).
    void setObserver(RunObserver& observer) { m_observer = &observer; }
    RunObserver& observer() const { return *m_observer; }
    // Called each time a statement's failure box has closed (showStatementFailure); what it
    // throws ends the run.
    void setAfterMessage(std::function<void()> afterMessage) { m_afterMessage = std::move(afterMessage); }
    // Called before each failure box opens: nothing the run holds on the server may stay locked
    // while it is open.
    void setBeforeMessage(std::function<void()> beforeMessage) { m_beforeMessage = std::move(beforeMessage); }

    // Mode "E" executes; any other mode returns the first column of the first row. A failure
    // is shown in a message box and returns "ERRO"; it never reaches the caller. `member` is
    // whom the statement was about, named to the observer.
    QString ExecutaSQL(const QString& sql, const QString& modo, const FailedMember& member = {});
    // Shows "Erro na consulta SQL. ERRO: " + `failure`, as ExecutaSQL shows its failures, and
    // tells the observer the same failure with `member` named; mode "E" is a removal, any other
    // a check. Once the server has fallen silent it throws that failure instead, named: nothing
    // after it could run, and a message box would hold an unattended machine until someone
    // clicks it.
    void showStatementFailure(const QString& failure, const QString& modo, const FailedMember& member = {});

private:
    DatabaseSession& m_session;
    RunWindow& m_window;
    RunObserver* m_observer;
    std::function<void()> m_beforeMessage;
    std::function<void()> m_afterMessage;
};
