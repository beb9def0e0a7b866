// What the walks do beyond writing, in a run: tell the run's observer, and stop the run at an
// empty level table with the operator's message.
#pragma once

#include "rules/WalkRoute.h"

class StatementRunner;
class RunWindow;

class RunWalkEffects : public WalkEffects {
public:
    RunWalkEffects(StatementRunner& statements, RunWindow& window) : m_statements(statements), m_window(window) {}

    void closedRecordKept(qint64 pedido, qint64 membro, const QString& tipo) override;
    [[noreturn]] void levelTableEmpty() override;

private:
    StatementRunner& m_statements;
    RunWindow& m_window;
};
