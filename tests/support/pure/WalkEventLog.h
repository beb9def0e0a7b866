// Every decision the walks tell, written down as a line with every value it carries, so that
// two runs can be compared decision for decision.
#pragma once

#include "rules/WalkObserver.h"

#include <QStringList>

class WalkEventLog : public WalkObserver {
public:
    QStringList lines;

    void orderTaken(const Order& order) override;
    void levelBase(qint64 pedido, double base) override;
    void buyerQualified(qint64 pedido, qint64 comprador, const MinimumPurchase& compra, bool read) override;
    void levelStepTaken(qint64 pedido, const LevelStep& step) override;
    void levelWalkEnded(qint64 pedido, LevelWalkEnd end) override;
    void bonusStepTaken(qint64 pedido, const BonusStep& step) override;
    void bonusWalkEnded(qint64 pedido, BonusWalkEnd end, qint64 membro) override;
};
