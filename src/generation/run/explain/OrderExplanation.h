// What the explanation of one order knows: whether the run takes it and, when not, which
// condition of the order statement it fails; the walks' decisions for it as they were told;
// the records a run would leave for it, and the open records of earlier runs it would replace
// or leave in place; the names of the members involved.
#pragma once

#include "rules/CommissionRecord.h"
#include "rules/WalkObserver.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <optional>

struct OrderExplanation {
    // Why the run's order statement leaves an order out, in the order its conditions are told.
    enum class Absence {
        None,              // the run takes it
        NotFound,          // no order has this code
        NotClosed,         // its status is not "F"
        OutsidePeriod,     // closed outside the period
        OtherMovementType, // of another movement type
        NoCommissionItem,  // no item of a commission-generating group
        Unexplained,       // every condition holds, yet the walk did not take it (changed meanwhile)
    };

    qint64 pedido = 0;
    bool taken = false; // the walk took it (orderTaken)
    Order order;

    // Read apart from the walk, for every order asked about.
    Absence absence = Absence::None;
    QString status;
    QDate encerrado;
    qint64 tipoMovimento = 0;

    // The level walk.
    std::optional<double> base;
    std::optional<MinimumPurchase> buyer;
    bool buyerRead = false; // false: the minimum read with the order was 0
    QList<WalkObserver::LevelStep> levels;
    std::optional<WalkObserver::LevelWalkEnd> levelEnd;

    // The bonus walk.
    QList<WalkObserver::BonusStep> bonuses;
    std::optional<WalkObserver::BonusWalkEnd> bonusEnd;
    qint64 bonusNext = 0; // the member met again, at MetAgain

    QList<CommissionRecord> records;     // what a run would leave, as the run's CSV has them
    QList<CommissionRecord> replaced;    // open records a run would remove
    QList<CommissionRecord> leftInPlace; // open records a run would leave as they are

    // Whether both walks ran to their end (false when the run stopped inside this order).
    bool walkedToTheEnd() const { return !order.paid || bonusEnd.has_value(); }
};
