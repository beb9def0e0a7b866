// What the walks do beyond writing, in a run: tell the run's observer, and stop the run at an
// empty level table with the operator's message.
#pragma once

#include "WalkRoute.h"

class DatabaseSession;
class RunWindow;

class RunWalkEffects : public WalkEffects {
public:
    RunWalkEffects(DatabaseSession& session, RunWindow& window) : m_session(session), m_window(window) {}

    void closedRecordKept(qint64 pedido, qint64 membro, const QString& tipo) override;
    [[noreturn]] void levelTableEmpty() override;

private:
    DatabaseSession& m_session;
    RunWindow& m_window;
};
