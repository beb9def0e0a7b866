// Differential graduation bonus up the sponsor chain: each member whose graduation beats
// the highest percentage met so far below it on the chain earns the difference on the
// order's net value.
#include "rules/GraduationBonus.h"

#include "rules/CommissionKinds.h"
#include "rules/CommissionRecord.h"
#include "rules/RecordWriter.h"
#include "rules/Rounding.h"
#include "rules/WalkObserver.h"
#include "rules/WalkRoute.h"
#include "rules/WalkSource.h"

#include <QSet>

GraduationBonus::GraduationBonus(WalkRoute& route) : m_route(route) {}

void GraduationBonus::LancaBonificacao(qint64 pedido, qint64 membro, double& maximo, double valorLiquido) {
    // A sponsor chain edited by hand can come back on itself; a member met a second time
    // can never earn again (the maximum never falls), so the walk ends there. The buyer is
    // not walked: a loop through the buyer reaches it once, like any upline member.
    QSet<qint64> lookedUp;

    auto end = WalkObserver::BonusWalkEnd::EndOfChain;
    while (membro != 0 && !lookedUp.contains(membro)) {
        lookedUp.insert(membro);

        // No graduation, or a graduation without a row, reads as percentage 0 and sponsor 0
        // and so ends the walk.
        const BonusMemberFacts facts = m_route.source->bonusMember(membro);
        const double percentual = facts.percentual;
        WalkObserver::BonusStep step;
        step.membro = facts.graduated ? facts.codigo : membro;
        step.graduacao = facts.graduacao;
        step.percentual = percentual;
        step.highestBelow = maximo;
        step.decision =
            facts.graduated ? WalkObserver::BonusDecision::NotAboveHighest : WalkObserver::BonusDecision::NoGraduation;
        if (!facts.graduated)
            end = WalkObserver::BonusWalkEnd::NoGraduation;

        if (percentual > maximo) {
            const double diferenca = percentual - maximo;
            // Paid or not, the member reaches this percentage: beside a closed bonus too, the
            // members above earn only the difference above it.
            maximo = percentual;
            step.diferenca = diferenca;
            if (m_route.source->closedBonus(pedido, facts.codigo)) {
                step.decision = WalkObserver::BonusDecision::ClosedRecord;
                m_route.effects->closedRecordKept(pedido, facts.codigo, GraduationBonusKind);
                m_route.events->bonusStepTaken(pedido, step);
            } else {
                pay(pedido, facts.codigo, diferenca, valorLiquido, step);
            }
        } else {
            m_route.events->bonusStepTaken(pedido, step);
        }

        membro = facts.patrocinador;
    }
    if (membro != 0)
        end = WalkObserver::BonusWalkEnd::MetAgain;
    m_route.events->bonusWalkEnded(pedido, end, membro);
}

void GraduationBonus::pay(qint64 pedido, qint64 membro, double diferenca, double valorLiquido,
                          WalkObserver::BonusStep& step) {
    CommissionRecord record;
    record.empresa = m_route.values->company();
    record.usuario = m_route.values->commissionUser();
    record.data = m_route.values->today();
    record.dataMovimento = record.data;
    record.movimento = pedido;
    record.tipo = GraduationBonusKind;
    record.cliente = membro;
    record.valor = valorLiquido;
    record.comissao = ArredondaValor(-2, percentageOf(valorLiquido, diferenca));
    record.percentual = diferenca;
    record.nivel = 0;

    step.decision = WalkObserver::BonusDecision::Paid;
    step.comissao = record.comissao;
    m_route.events->bonusStepTaken(pedido, step);
    // The removal names no company: the member's open bonus for the order is replaced whichever
    // company wrote it, unless a closed one appeared since the walk's check.
    m_route.writer->replaceOpenRecord(
        {OpenRecordKey::anyCompany(pedido, membro, record.tipo), OpenRecordRemoval::OnFailure::EndRun}, record);
}
