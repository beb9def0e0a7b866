// The walks' effects on a run.
#include "run/walk/RunWalkEffects.h"

#include "database/DatabaseSession.h"
#include "rules/RecordWriter.h"
#include "run/RunObserver.h"
#include "run/RunWindow.h"
#include "run/walk/LevelTableMessage.h"

#include "core/Errors.h"

// Tells the observer of a kept closed record, through the writer if one is set, and ends the run
// at an empty level table.
void RunWalkEffects::closedRecordKept(qint64 pedido, qint64 membro, const QString& tipo) {
    RunObserver& observer = *m_observer;
    // Holds its own copy of `tipo`, so it can outlast this call.
    const auto tell = [&observer, pedido, membro, tipo] { observer.closedRecordKept(pedido, membro, tipo); };
    if (m_writer)
        m_writer->tellInTurn(tell);
    else
        tell();
}

void RunWalkEffects::levelTableEmpty() {
    m_observer->levelTableEmpty();
    m_window.showMessage(levelTableEmptyMessage());
    throw SilentAbort();
}
