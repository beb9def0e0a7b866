// Differential graduation bonus up the sponsor chain ("BONIFICACAO"). The walk reads its
// facts from the route's source and writes through the route's writer.
#pragma once

#include <QtGlobal>

struct WalkRoute;

class GraduationBonus {
public:
    explicit GraduationBonus(WalkRoute& route);

    // Walks up from `membro` (the buyer's sponsor); `maximo` is the highest percentage met so
    // far on the chain and rises as members are paid.
    void LancaBonificacao(qint64 pedido, qint64 membro, double& maximo, double valorLiquido);

private:
    WalkRoute& m_route;
};
