// The walks' effects on a run.
#include "RunWalkEffects.h"

#include "DatabaseSession.h"
#include "LevelTableMessage.h"
#include "RunObserver.h"
#include "RunWindow.h"

#include "Errors.h"

// Only passes the record on and returns, so the walk can continue.
void RunWalkEffects::closedRecordKept(qint64 pedido, qint64 membro, const QString& tipo) {
    m_session.observer().closedRecordKept(pedido, membro, tipo);
}

// The observer hears first, and the throw waits until the operator closes the modal box.
void RunWalkEffects::levelTableEmpty() {
    m_session.observer().levelTableEmpty();
    m_window.showMessage(levelTableEmptyMessage());
    throw SilentAbort();
}
