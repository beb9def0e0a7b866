// What the walks decide, told as they decide it: for each order the run takes, its figures and
// whether it is paid; in the level walk, the buyer's qualification, each level row with the
// member it reaches and what that member gets or why nothing; in the bonus walk, each member
// climbed with the highest percentage met below it and what it earns or why nothing; and why
// each walk ended. The events name decisions and the facts they rest on, never statements, so
// that they hold whatever source the walks read from. The explanation of an order
// (quarvel-gerar --explicar) is built from them; a run watches nothing here. Each call has a
// default that does nothing.
#pragma once

#include "rules/Order.h"

#include <QDate>
#include <QString>

class WalkObserver {
public:
    // Kept under these names for the walks' watchers written against them.
    using Order = ::Order;
    using MinimumPurchase = ::MinimumPurchase;

    enum class LevelDecision {
        Paid,              // comissao is what the record holds
        EndOfChain,        // no member above: the walk ends
        NotActive,         // ativo is not "S"
        BelowMinimum,      // the member bought less than the member's minimum
        BuyerBelowMinimum, // the buyer bought less than the buyer's minimum: nobody is paid
        ClosedRecord,      // a closed record of the member for the order is never replaced
        CheckFailed,       // the closed-record check failed: the member is left alone
    };

    // One row of the level table and the member it reached.
    struct LevelStep {
        int row = 0; // 1: the table's first row, the buyer's sponsor
        qint64 nivel = 0;
        double percentual = 0; // the row's percentage, or its fixed amount
        bool porValor = false; // comissaoporvalor 1: a fixed amount
        qint64 membro = 0;     // 0: none (end of the chain)
        QString ativo;         // as stored
        MinimumPurchase compra;
        LevelDecision decision = LevelDecision::EndOfChain;
        double comissao = 0; // when Paid
    };

    enum class LevelWalkEnd {
        BaseNotPositive, // the order's commission base is 0 or less: no level row is walked
        EndOfChain,      // the last row reached no member
        LevelsExhausted, // every row of the level table was walked
    };

    enum class BonusDecision {
        Paid,            // percentual beats the highest met below: the difference is paid
        NotAboveHighest, // percentual is not above the highest met below
        NoGraduation,    // no graduation (or no member): the walk ends here
        ClosedRecord,    // percentual beats the highest met below, but a closed bonus of the
                         // member for the order is never replaced: the highest still rises
    };

    // One member climbed by the bonus walk.
    struct BonusStep {
        qint64 membro = 0;
        QString graduacao;       // the graduation's description; empty when none
        double percentual = 0;   // the graduation's percentage
        double highestBelow = 0; // the highest percentage met below on the chain
        double diferenca = 0;    // when Paid or ClosedRecord: percentual - highestBelow
        double comissao = 0;     // when Paid: the difference on the net value, rounded to cents
        BonusDecision decision = BonusDecision::NoGraduation;
    };

    enum class BonusWalkEnd {
        EndOfChain,   // no sponsor above
        NoGraduation, // the last member climbed has no graduation
        MetAgain,     // the next member was climbed before (a loop in the sponsor chain)
    };

    virtual ~WalkObserver() = default;

    // The run took `order`; when it is not paid no other event follows for it.
    virtual void orderTaken(const Order& order) { Q_UNUSED(order); }
    // The order's commission base (percentage of the net value), which every level record holds.
    virtual void levelBase(qint64 pedido, double base) {
        Q_UNUSED(pedido);
        Q_UNUSED(base);
    }
    // Whether the buyer reached the buyer's minimum; `read` is false when the minimum read with
    // the order was 0 and nothing more was asked.
    virtual void buyerQualified(qint64 pedido, qint64 comprador, const MinimumPurchase& compra, bool read) {
        Q_UNUSED(pedido);
        Q_UNUSED(comprador);
        Q_UNUSED(compra);
        Q_UNUSED(read);
    }
    virtual void levelStepTaken(qint64 pedido, const LevelStep& step) {
        Q_UNUSED(pedido);
        Q_UNUSED(step);
    }
    virtual void levelWalkEnded(qint64 pedido, LevelWalkEnd end) {
        Q_UNUSED(pedido);
        Q_UNUSED(end);
    }
    virtual void bonusStepTaken(qint64 pedido, const BonusStep& step) {
        Q_UNUSED(pedido);
        Q_UNUSED(step);
    }
    // `membro` is the member the walk would have climbed next (0 at the end of the chain).
    virtual void bonusWalkEnded(qint64 pedido, BonusWalkEnd end, qint64 membro) {
        Q_UNUSED(pedido);
        Q_UNUSED(end);
        Q_UNUSED(membro);
    }

    // Watches nothing: the walks' observer when nobody asks.
    static WalkObserver& none();
};
