// Level commissions up the buyer's sponsor chain, and the lookup of a member's sponsor
// with the sponsor's qualification.
#include "LevelCommissions.h"

#include "CommissionStatements.h"
#include "DatabaseSession.h"
#include "QueryValues.h"
#include "RecordWriter.h"
#include "RunObserver.h"
#include "RunWindow.h"

#include "Errors.h"

#include <QScopeGuard>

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

LevelCommissions::LevelCommissions(DatabaseSession& session, RecordWriter& writer, RunWindow& window,
                                   const Clock& clock)
    : m_session(session), m_writer(&writer), m_window(window), m_clock(clock), m_insert(levelInsertStatement()) {}

void LevelCommissions::attach() {
    Query1 = QSqlQuery(m_session.connection());
    Query1.setForwardOnly(true);
}

void LevelCommissions::LancaComissaoNiveis(qint64 pedido, qint64 comprador, double compraMinimaComprador,
                                           double valorLiquido, const QDate& inicio, const QDate& fim,
                                           const QDate& dataMovimento, double percComissao, const QString& tipo,
                                           const QString& previsao) {
    Query1.finish();
    const auto closeQuery1 = qScopeGuard([this] { Query1.finish(); });
    m_session.exec(Query1, levelTableStatement());
    const int nivelColumn = columnIndex(Query1, QStringLiteral("nivel"));
    const int percentualColumn = columnIndex(Query1, QStringLiteral("percentual"));
    const int porValorColumn = columnIndex(Query1, QStringLiteral("comissaoporvalor"));
    if (!Query1.next()) {
        Query1.finish();
        // Without levels nothing can be paid on any order: the operator must define them
        // before the run can mean anything, so the whole run stops here.
        m_session.observer().levelTableEmpty();
        m_window.showMessage(
            QStringLiteral("Atenção! É necessário definir os níveis de comissão para poder continuar!"));
        throw SilentAbort();
    }

    const double base = percComissao * valorLiquido / 100;
    m_walkObserver->levelBase(pedido, base);
    if (base <= 0) {
        m_walkObserver->levelWalkEnded(pedido, WalkObserver::LevelWalkEnd::BaseNotPositive);
        return;
    }

    const bool compradorQualificado = buyerQualification(pedido, comprador, compraMinimaComprador, inicio, fim);

    // One member per level row, qualified or not: a level a member cannot take is lost,
    // not handed up to the next qualified member.
    qint64 membro = comprador;
    bool hasLevel = true;
    int row = 0;
    do {
        WalkObserver::LevelStep step;
        step.row = ++row;
        step.percentual = numberAt(Query1, percentualColumn);
        step.nivel = codeAt(Query1, nivelColumn);
        step.porValor = codeAt(Query1, porValorColumn) == 1;

        membro = readSponsor(membro, inicio, fim, step.ativo, step.compra);
        step.membro = membro;
        step.decision = levelDecision(membro, step.ativo, step.compra.reached, compradorQualificado);

        if (step.decision == WalkObserver::LevelDecision::Paid) {
            // A closed record is never replaced; a check that failed ("ERRO") is treated the
            // same way, so a member whose state is unknown is left alone.
            const QString fechado =
                m_session.ExecutaSQL(closedRecordCheck(m_window.company(), pedido, membro, tipo), QStringLiteral("C"));
            if (!fechado.isEmpty() && fechado != QLatin1String("ERRO"))
                m_session.observer().closedRecordKept(pedido, membro, tipo);
            if (!fechado.isEmpty())
                step.decision = fechado == QLatin1String("ERRO") ? WalkObserver::LevelDecision::CheckFailed
                                                                 : WalkObserver::LevelDecision::ClosedRecord;
        }
        if (step.decision == WalkObserver::LevelDecision::Paid) {
            CommissionRecord record;
            record.empresa = m_window.company();
            record.usuario = m_window.commissionUser();
            record.data = m_clock();
            record.dataMovimento = dataMovimento;
            record.movimento = pedido;
            record.tipo = tipo;
            record.cliente = membro;
            record.valor = base;
            record.comissao = step.porValor ? step.percentual : base * step.percentual / 100;
            record.percentual = step.percentual;
            record.status = QStringLiteral("A");
            record.previsao = previsao;
            record.nivel = step.nivel;
            step.comissao = record.comissao;
            m_walkObserver->levelStepTaken(pedido, step);
            m_writer->replaceOpenRecord({OpenRecordKey::ofCompany(record.empresa, pedido, membro, tipo),
                                         OpenRecordRemoval::OnFailure::ShowAndSkipMember},
                                        m_insert, record);
        } else {
            m_walkObserver->levelStepTaken(pedido, step);
        }
        hasLevel = Query1.next();
    } while (hasLevel && membro > 0);
    m_walkObserver->levelWalkEnded(pedido, membro > 0 ? WalkObserver::LevelWalkEnd::LevelsExhausted
                                                      : WalkObserver::LevelWalkEnd::EndOfChain);
}

// The buyer's own activity is not asked for: only the minimum purchase decides whether the
// order pays the upline. A minimum of 0 read with the order needs no statement.
bool LevelCommissions::buyerQualification(qint64 pedido, qint64 comprador, double compraMinimaComprador,
                                          const QDate& inicio, const QDate& fim) {
    WalkObserver::MinimumPurchase compra;
    if (compraMinimaComprador == 0) {
        compra.reached = true;
        m_walkObserver->buyerQualified(pedido, comprador, compra, false);
        return true;
    }
    m_session.lookup(buyerStatement(comprador, inicio, fim), [&](QSqlQuery& query) {
        const int compraMinimaColumn = columnIndex(query, QStringLiteral("compra_minima"));
        const int totalColumn = columnIndex(query, QStringLiteral("total"));
        if (query.next()) {
            compra.minimum = numberAt(query, compraMinimaColumn);
            compra.bought = numberAt(query, totalColumn);
        }
    });
    compra.reached = minimumReached(compra.minimum, compra.bought);
    m_walkObserver->buyerQualified(pedido, comprador, compra, true);
    return compra.reached;
}

qint64 LevelCommissions::BuscaSupervisor(qint64 membro, const QDate& inicio, const QDate& fim, QString& ativo,
                                         QString& compraMinima) {
    WalkObserver::MinimumPurchase compra;
    const qint64 patrocinador = readSponsor(membro, inicio, fim, ativo, compra);
    compraMinima = compra.reached ? Yes : No;
    return patrocinador;
}

qint64 LevelCommissions::readSponsor(qint64 membro, const QDate& inicio, const QDate& fim, QString& ativo,
                                     WalkObserver::MinimumPurchase& compra) {
    ativo = No;
    compra = WalkObserver::MinimumPurchase();
    qint64 patrocinador = 0;
    m_session.lookup(sponsorStatement(membro, inicio, fim), [&](QSqlQuery& query) {
        const int codigoColumn = columnIndex(query, QStringLiteral("codigo"));
        const int ativoColumn = columnIndex(query, QStringLiteral("ativo"));
        const int compraMinimaColumn = columnIndex(query, QStringLiteral("compra_minima"));
        const int totalColumn = columnIndex(query, QStringLiteral("total"));
        if (!query.next())
            return;
        patrocinador = codeAt(query, codigoColumn);
        if (patrocinador == 0)
            return;
        ativo = textAt(query, ativoColumn);
        compra.minimum = numberAt(query, compraMinimaColumn);
        compra.bought = numberAt(query, totalColumn);
        compra.reached = minimumReached(compra.minimum, compra.bought);
    });
    return patrocinador;
}
