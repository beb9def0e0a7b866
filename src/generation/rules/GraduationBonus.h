// Differential graduation bonus up the sponsor chain ("BONIFICACAO"). The walk reads its
// facts from the route's source and writes through the route's writer.
#pragma once

#include "rules/WalkObserver.h"

#include <QtGlobal>

struct WalkRoute;

class GraduationBonus {
public:
    explicit GraduationBonus(WalkRoute& route);

    // Walks up from `membro` (the buyer's sponsor); `maximo` is the highest percentage met so
    // far on the chain and rises as members are paid.
    void LancaBonificacao(qint64 pedido, qint64 membro, double& maximo, double valorLiquido);

private:
    // Writes `membro`'s bonus of `diferenca` on the net value, and tells `step` as paid.
    void pay(qint64 pedido, qint64 membro, double diferenca, double valorLiquido, WalkObserver::BonusStep& step);

    WalkRoute& m_route;
};
