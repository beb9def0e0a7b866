// What the walks do beyond writing, in a run: tell the run's observer, and stop the run at an
// empty level table with the operator's message.
#pragma once

#include "rules/WalkRoute.h"
#include "run/RunObserver.h"

class RecordWriter;
class RunWindow;

class RunWalkEffects : public WalkEffects {
public:
    explicit RunWalkEffects(RunWindow& window) : m_window(window) {}
    // The run's writer, which tells what the walks tell in its turn among the writes.
    void setWriter(RecordWriter& writer) { m_writer = &writer; }
    void setObserver(RunObserver& observer) { m_observer = &observer; }

    void closedRecordKept(qint64 pedido, qint64 membro, const QString& tipo) override;
    [[noreturn]] void levelTableEmpty() override;

private:
    RunWindow& m_window;
    RecordWriter* m_writer = nullptr;
    RunObserver* m_observer = &RunObserver::none();
};
