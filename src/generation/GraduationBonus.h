// Differential graduation bonus up the sponsor chain ("BONIFICACAO").
#pragma once

#include "Clock.h"
#include "SqlText.h"
#include "WalkObserver.h"

#include <QtGlobal>

class DatabaseSession;
class RecordWriter;
class RunWindow;

class GraduationBonus {
public:
    GraduationBonus(DatabaseSession& session, RecordWriter& writer, RunWindow& window, const Clock& clock);

    // Where the records go from now on (the run's or the preview's writer).
    void setWriter(RecordWriter& writer) { m_writer = &writer; }
    // Who is told of the walk's decisions from now on.
    void setWalkObserver(WalkObserver& observer) { m_walkObserver = &observer; }

    // Walks up from `membro` (the buyer's sponsor); `maximo` is the highest percentage met so
    // far on the chain and rises as members are paid.
    void LancaBonificacao(qint64 pedido, qint64 membro, double& maximo, double valorLiquido);

private:
    DatabaseSession& m_session;
    RecordWriter* m_writer;
    WalkObserver* m_walkObserver = &WalkObserver::none();
    RunWindow& m_window;
    const Clock& m_clock;
    NamedStatement m_insert;
};
