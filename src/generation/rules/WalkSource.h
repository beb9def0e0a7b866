// Where the walks read the facts they decide on: the level table, what a buyer bought, a
// member's sponsor with the sponsor's qualification, a closed record, and a member's
// graduation. Read step by step, one statement per fact (StepWalkSource), or from what one
// batch of orders read together (BatchWalkSource). The walks' rules live in the walks only,
// so the two sources cannot lead them apart.
#pragma once

#include "rules/Order.h"

#include <QDate>
#include <QString>
#include <QVector>

// One row of the level table.
struct LevelRow {
    qint64 nivel = 0;
    double percentual = 0; // the row's percentage, or its fixed amount
    bool porValor = false; // comissaoporvalor 1: a fixed amount
};

// A member's sponsor as the level walk reads it: 0 when the member, or its sponsor's row, is
// missing; then `ativo` is "N" and the purchase is not reached.
struct SponsorFacts {
    qint64 patrocinador = 0;
    QString ativo = QStringLiteral("N");
    MinimumPurchase compra;
};

// A member as the bonus walk reads it: `graduated` is false when the member or its
// graduation has no row, and then every other value is empty.
struct BonusMemberFacts {
    bool graduated = false;
    qint64 codigo = 0;
    qint64 patrocinador = 0; // the sponsor's code as stored
    double percentual = 0;   // a NULL percentage reads as 0 and the walk goes on
    QString graduacao;
};

// What the check for a closed record found.
enum class ClosedRecordCheck {
    None,   // no closed record: the member may be paid
    Found,  // a closed record: it is never replaced
    Failed, // the check failed (and has been shown): the member is left alone
};

class WalkSource {
public:
    virtual ~WalkSource() = default;

    // The level table in order of level; throws DatabaseError when it cannot be read.
    virtual QVector<LevelRow> levelTable() = 0;
    // The buyer's minimum and what the buyer bought, closed from `inicio` to `fim`; `reached`
    // is left for the walk to decide.
    virtual MinimumPurchase buyerPurchase(qint64 comprador, const QDate& inicio, const QDate& fim) = 0;
    // `membro`'s sponsor, with what the sponsor bought from `inicio` to `fim`.
    virtual SponsorFacts sponsorOf(qint64 membro, const QDate& inicio, const QDate& fim) = 0;
    // Whether a closed record of the kind exists for the company, order and member.
    virtual ClosedRecordCheck closedRecord(qint64 empresa, qint64 pedido, qint64 membro, const QString& tipo) = 0;
    // Whether a closed bonus exists for the order and member, whatever its company; throws
    // DatabaseError when it cannot be told, as the bonus's other reads do.
    virtual bool closedBonus(qint64 pedido, qint64 membro) = 0;
    virtual BonusMemberFacts bonusMember(qint64 membro) = 0;
};
