// The walks' facts of one batch, looked up in memory with the answers the step-by-step
// statements give.
#include "rules/BatchWalkSource.h"

#include "core/DateFormat.h"
#include "core/Errors.h"

void BatchWalkSource::clear() {
    m_levels.clear();
    m_members.clear();
    m_closedKind.clear();
    m_closed.clear();
    m_closedBonusesRead = false;
    m_closedBonuses.clear();
    m_bought.clear();
    m_wanted.clear();
    m_discovering = false;
    m_missingFact = MissingFact::Fails;
    m_incomplete = false;
}

void BatchWalkSource::missing(const QString& fact) {
    if (m_missingFact == MissingFact::Fails)
        throw AppError(QStringLiteral("fato ausente do lote de pedidos: %1").arg(fact));
    m_incomplete = true;
}

void BatchWalkSource::addClosedRecord(qint64 empresa, qint64 movimento, qint64 cliente, qint64 codigo) {
    m_closed[qMakePair(movimento, cliente)].append(qMakePair(empresa, codigo));
}

const BatchWalkSource::Member& BatchWalkSource::member(qint64 codigo) {
    static const Member noRow;
    const auto found = m_members.constFind(codigo);
    if (found != m_members.cend())
        return *found;
    missing(QStringLiteral("o cliente %1").arg(codigo));
    return noRow;
}

double BatchWalkSource::bought(qint64 cliente, const QDate& inicio, const QDate& fim) {
    const Purchase purchase{cliente, inicio, fim};
    const auto found = m_bought.find(purchase);
    if (found != m_bought.end())
        return found->second;
    if (m_discovering)
        m_wanted.insert(purchase);
    else
        missing(
            QStringLiteral("a compra do cliente %1 de %2 a %3").arg(cliente).arg(formatDate(inicio), formatDate(fim)));
    return 0;
}

// A buyer without a row has no minimum and bought nothing.
MinimumPurchase BatchWalkSource::buyerPurchase(qint64 comprador, const QDate& inicio, const QDate& fim) {
    MinimumPurchase compra;
    const Member& buyer = member(comprador);
    if (!buyer.exists)
        return compra;
    compra.minimum = buyer.compraMinima;
    compra.bought = bought(comprador, inicio, fim);
    return compra;
}

// The member's row names the sponsor; the sponsor's own row gives its flags. Either row
// missing, or a sponsor code of 0, ends the chain.
SponsorFacts BatchWalkSource::sponsorOf(qint64 membro, const QDate& inicio, const QDate& fim) {
    SponsorFacts facts;
    const Member& row = member(membro);
    if (!row.exists || row.patrocinador == 0)
        return facts;
    const Member& sponsor = member(row.patrocinador);
    if (!sponsor.exists)
        return facts;
    facts.patrocinador = row.patrocinador;
    facts.ativo = sponsor.ativo;
    facts.compra.minimum = sponsor.compraMinima;
    facts.compra.bought = bought(row.patrocinador, inicio, fim);
    return facts;
}

ClosedRecordCheck BatchWalkSource::closedRecord(qint64 empresa, qint64 pedido, qint64 membro, const QString& tipo) {
    // Failed leaves the member alone: nothing is written on a check the batch cannot answer.
    if (tipo != m_closedKind) {
        missing(QStringLiteral("os registros fechados do tipo %1").arg(tipo));
        return ClosedRecordCheck::Failed;
    }
    const auto found = m_closed.constFind(qMakePair(pedido, membro));
    if (found == m_closed.cend())
        return ClosedRecordCheck::None;
    for (const auto& record : *found) {
        if (record.first == empresa)
            return ClosedRecordCheck::Found;
    }
    return ClosedRecordCheck::None;
}

bool BatchWalkSource::closedBonus(qint64 pedido, qint64 membro) {
    // Read as closed: nothing is written on a check the batch cannot answer.
    if (!m_closedBonusesRead) {
        missing(QStringLiteral("as bonificações fechadas dos pedidos"));
        return true;
    }
    return m_closedBonuses.contains(qMakePair(pedido, membro));
}

BonusMemberFacts BatchWalkSource::bonusMember(qint64 membro) {
    BonusMemberFacts facts;
    const Member& row = member(membro);
    // The default facts carry percentage 0 and sponsor 0, which ends the bonus walk.
    if (!row.exists || !row.graduated)
        return facts;
    facts.graduated = true;
    facts.codigo = membro;
    facts.patrocinador = row.patrocinador;
    facts.percentual = row.percentual;
    facts.graduacao = row.graduacao;
    return facts;
}
