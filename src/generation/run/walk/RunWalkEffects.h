// What the walks do beyond writing, in a run: tell the run's observer, and stop the run at an
// empty level table with the operator's message.
#pragma once

#include "rules/WalkRoute.h"

class RecordWriter;
class StatementRunner;
class RunWindow;

class RunWalkEffects : public WalkEffects {
public:
    RunWalkEffects(StatementRunner& statements, RunWindow& window) : m_statements(statements), m_window(window) {}
    // The run's writer, which tells what the walks tell in its turn among the writes.
    void setWriter(RecordWriter& writer) { m_writer = &writer; }

    void closedRecordKept(qint64 pedido, qint64 membro, const QString& tipo) override;
    [[noreturn]] void levelTableEmpty() override;

private:
    StatementRunner& m_statements;
    RunWindow& m_window;
    RecordWriter* m_writer = nullptr;
};
