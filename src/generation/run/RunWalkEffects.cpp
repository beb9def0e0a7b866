// The walks' effects on a run.
#include "run/RunWalkEffects.h"

#include "database/DatabaseSession.h"
#include "run/LevelTableMessage.h"
#include "run/RunObserver.h"
#include "run/RunWindow.h"
#include "run/StatementRunner.h"

#include "core/Errors.h"

// Passes what the walks report on to the run's observer; an empty level table also shows the
// operator a message and ends the run.
void RunWalkEffects::closedRecordKept(qint64 pedido, qint64 membro, const QString& tipo) {
    m_statements.observer().closedRecordKept(pedido, membro, tipo);
}

void RunWalkEffects::levelTableEmpty() {
    m_statements.observer().levelTableEmpty();
    m_window.showMessage(levelTableEmptyMessage());
    // Observer and operator already know the reason, so runToEnd() records no failure text.
    throw SilentAbort();
}
