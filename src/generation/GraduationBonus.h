// Differential graduation bonus up the sponsor chain ("BONIFICACAO").
#pragma once

#include "Clock.h"
#include "SqlText.h"

#include <QtGlobal>

class DatabaseSession;
class RunWindow;

class GraduationBonus {
public:
    GraduationBonus(DatabaseSession& session, RunWindow& window, const Clock& clock);

    // Walks up from `membro` (the buyer's sponsor); `maximo` is the highest percentage met so
    // far on the chain and rises as members are paid.
    void LancaBonificacao(qint64 pedido, qint64 membro, double& maximo, double valorLiquido);

private:
    DatabaseSession& m_session;
    RunWindow& m_window;
    const Clock& m_clock;
    NamedStatement m_insert;
};
