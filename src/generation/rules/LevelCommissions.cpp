// Level commissions up the buyer's sponsor chain, and the lookup of a member's sponsor
// with the sponsor's qualification.
#include "rules/LevelCommissions.h"
#include "rules/WalkObserver.h"

#include "rules/RecordWriter.h"
#include "rules/WalkRoute.h"
#include "rules/WalkSource.h"

namespace {
const QString Yes = QStringLiteral("S");
const QString No = QStringLiteral("N");

// A member with no minimum (0 or less) always qualifies; otherwise what the member bought
// in the period must reach it.
bool minimumReached(double compraMinima, double total) {
    return compraMinima <= 0 || !(compraMinima > total);
}

// The flags are compared with "S" exactly (letter case counts); the first test that fails
// names the decision.
WalkObserver::LevelDecision levelDecision(qint64 membro, const QString& ativo, bool compraMinimaAtingida,
                                          bool compradorQualificado) {
    if (membro <= 0)
        return WalkObserver::LevelDecision::EndOfChain;
    if (ativo != Yes)
        return WalkObserver::LevelDecision::NotActive;
    if (!compraMinimaAtingida)
        return WalkObserver::LevelDecision::BelowMinimum;
    if (!compradorQualificado)
        return WalkObserver::LevelDecision::BuyerBelowMinimum;
    return WalkObserver::LevelDecision::Paid;
}
} // namespace

LevelCommissions::LevelCommissions(WalkRoute& route) : m_route(route) {}

void LevelCommissions::LancaComissaoNiveis(qint64 pedido, qint64 comprador, double compraMinimaComprador,
                                           double valorLiquido, const QDate& inicio, const QDate& fim,
                                           const QDate& dataMovimento, double percComissao, const QString& tipo,
                                           const QString& previsao) {
    const QVector<LevelRow> levels = m_route.source->levelTable();
    // Without levels nothing can be paid on any order: the operator must define them before
    // the run can mean anything, so the whole run stops here (a pass over a batch that only
    // gathers is stopped, and ends here).
    if (levels.isEmpty()) {
        m_route.effects->levelTableEmpty();
        return;
    }

    const double base = percComissao * valorLiquido / 100;
    m_route.events->levelBase(pedido, base);
    if (base <= 0) {
        m_route.events->levelWalkEnded(pedido, WalkObserver::LevelWalkEnd::BaseNotPositive);
        return;
    }

    const bool compradorQualificado = buyerQualification(pedido, comprador, compraMinimaComprador, inicio, fim);

    // One member per level row, qualified or not: a level a member cannot take is lost,
    // not handed up to the next qualified member.
    qint64 membro = comprador;
    int row = 0;
    do {
        const LevelRow& level = levels[row];
        WalkObserver::LevelStep step;
        step.row = ++row;
        step.percentual = level.percentual;
        step.nivel = level.nivel;
        step.porValor = level.porValor;

        membro = readSponsor(membro, inicio, fim, step.ativo, step.compra);
        step.membro = membro;
        step.decision = levelDecision(membro, step.ativo, step.compra.reached, compradorQualificado);

        if (step.decision == WalkObserver::LevelDecision::Paid)
            checkClosedRecord(pedido, tipo, step);
        if (step.decision == WalkObserver::LevelDecision::Paid)
            payStep(pedido, base, dataMovimento, tipo, previsao, step);
        else
            m_route.events->levelStepTaken(pedido, step);
    } while (row < levels.size() && membro > 0);
    m_route.events->levelWalkEnded(pedido, membro > 0 ? WalkObserver::LevelWalkEnd::LevelsExhausted
                                                      : WalkObserver::LevelWalkEnd::EndOfChain);
}

// A closed record is never replaced; a check that failed is treated the same way, so a member
// whose state is unknown is left alone.
void LevelCommissions::checkClosedRecord(qint64 pedido, const QString& tipo, WalkObserver::LevelStep& step) {
    const ClosedRecordCheck fechado =
        m_route.source->closedRecord(m_route.values->company(), pedido, step.membro, tipo);
    if (fechado == ClosedRecordCheck::Found) {
        m_route.effects->closedRecordKept(pedido, step.membro, tipo);
        step.decision = WalkObserver::LevelDecision::ClosedRecord;
    } else if (fechado == ClosedRecordCheck::Failed) {
        step.decision = WalkObserver::LevelDecision::CheckFailed;
    }
}

void LevelCommissions::payStep(qint64 pedido, double base, const QDate& dataMovimento, const QString& tipo,
                               const QString& previsao, WalkObserver::LevelStep& step) {
    CommissionRecord record;
    record.empresa = m_route.values->company();
    record.usuario = m_route.values->commissionUser();
    record.data = m_route.values->today();
    record.dataMovimento = dataMovimento;
    record.movimento = pedido;
    record.tipo = tipo;
    record.cliente = step.membro;
    record.valor = base;
    record.comissao = step.porValor ? step.percentual : base * step.percentual / 100;
    record.percentual = step.percentual;
    record.status = QStringLiteral("A");
    record.previsao = previsao;
    record.nivel = step.nivel;
    step.comissao = record.comissao;
    m_route.events->levelStepTaken(pedido, step);
    m_route.writer->replaceOpenRecord({OpenRecordKey::ofCompany(record.empresa, pedido, step.membro, tipo),
                                       OpenRecordRemoval::OnFailure::ShowAndSkipMember},
                                      record);
}

// The buyer's own activity is not asked for: only the minimum purchase decides whether the
// order pays the upline. A minimum of 0 read with the order needs no statement.
bool LevelCommissions::buyerQualification(qint64 pedido, qint64 comprador, double compraMinimaComprador,
                                          const QDate& inicio, const QDate& fim) {
    MinimumPurchase compra;
    if (compraMinimaComprador == 0) {
        compra.reached = true;
        m_route.events->buyerQualified(pedido, comprador, compra, false);
        return true;
    }
    compra = m_route.source->buyerPurchase(comprador, inicio, fim);
    compra.reached = minimumReached(compra.minimum, compra.bought);
    m_route.events->buyerQualified(pedido, comprador, compra, true);
    return compra.reached;
}

qint64 LevelCommissions::BuscaSupervisor(qint64 membro, const QDate& inicio, const QDate& fim, QString& ativo,
                                         QString& compraMinima) {
    MinimumPurchase compra;
    const qint64 patrocinador = readSponsor(membro, inicio, fim, ativo, compra);
    compraMinima = compra.reached ? Yes : No;
    return patrocinador;
}

qint64 LevelCommissions::readSponsor(qint64 membro, const QDate& inicio, const QDate& fim, QString& ativo,
                                     MinimumPurchase& compra) {
    const SponsorFacts sponsor = m_route.source->sponsorOf(membro, inicio, fim);
    ativo = sponsor.patrocinador == 0 ? No : sponsor.ativo;
    compra = MinimumPurchase();
    if (sponsor.patrocinador != 0) {
        compra = sponsor.compra;
        compra.reached = minimumReached(compra.minimum, compra.bought);
    }
    return sponsor.patrocinador;
}
