// Differential graduation bonus up the sponsor chain: each member whose graduation beats
// the highest percentage met so far below it on the chain earns the difference on the
// order's net value.
#include "GraduationBonus.h"

#include "CommissionRecord.h"
#include "CommissionStatements.h"
#include "DatabaseSession.h"
#include "QueryValues.h"
#include "RecordWriter.h"
#include "Rounding.h"
#include "RunWindow.h"

#include <QSet>
#include <QSqlQuery>

GraduationBonus::GraduationBonus(DatabaseSession& session, RecordWriter& writer, RunWindow& window, const Clock& clock)
    : m_session(session), m_writer(&writer), m_window(window), m_clock(clock), m_insert(bonusInsertStatement()) {}

void GraduationBonus::LancaBonificacao(qint64 pedido, qint64 membro, double& maximo, double valorLiquido) {
    // The lookup has a query of its own so that the walk never shares a result with the
    // statements that write the records.
    QSqlQuery lookup(m_session.connection());
    lookup.setForwardOnly(true);

    // A sponsor chain edited by hand can come back on itself; a member met a second time
    // can never earn again (the maximum never falls), so the walk ends there. The buyer is
    // not walked: a loop through the buyer reaches it once, like any upline member.
    QSet<qint64> lookedUp;

    auto end = WalkObserver::BonusWalkEnd::EndOfChain;
    while (membro != 0 && !lookedUp.contains(membro)) {
        lookedUp.insert(membro);

        // Inner join: no graduation, or a graduation without a row, gives no row, which reads
        // as percentage 0 and sponsor 0 and so ends the walk.
        m_session.exec(lookup, bonusMemberStatement(membro));
        const int codigoColumn = columnIndex(lookup, QStringLiteral("codigo"));
        const int clienteColumn = columnIndex(lookup, QStringLiteral("cliente"));
        const int percentualColumn = columnIndex(lookup, QStringLiteral("percentual"));
        const int graduacaoColumn = columnIndex(lookup, QStringLiteral("descgraduacao"));
        const bool graduated = lookup.next();
        const qint64 codigo = codeAt(lookup, codigoColumn);
        const qint64 patrocinador = codeAt(lookup, clienteColumn);
        const double percentual = numberAt(lookup, percentualColumn);
        WalkObserver::BonusStep step;
        step.membro = graduated ? codigo : membro;
        step.graduacao = textAt(lookup, graduacaoColumn);
        step.percentual = percentual;
        step.highestBelow = maximo;
        step.decision =
            graduated ? WalkObserver::BonusDecision::NotAboveHighest : WalkObserver::BonusDecision::NoGraduation;
        if (!graduated)
            end = WalkObserver::BonusWalkEnd::NoGraduation;
        lookup.finish();

        if (percentual > maximo) {
            const double diferenca = percentual - maximo;
            maximo = percentual;

            CommissionRecord record;
            record.empresa = m_window.company();
            record.usuario = m_window.commissionUser();
            record.data = m_clock();
            record.dataMovimento = record.data;
            record.movimento = pedido;
            record.tipo = QStringLiteral("BONIFICACAO");
            record.cliente = codigo;
            record.valor = valorLiquido;
            record.comissao = ArredondaValor(-2, percentageOf(valorLiquido, diferenca));
            record.percentual = diferenca;
            record.nivel = 0;

            step.decision = WalkObserver::BonusDecision::Paid;
            step.diferenca = diferenca;
            step.comissao = record.comissao;
            m_walkObserver->bonusStepTaken(pedido, step);
            // The removal names no company: the member's open bonus for the order is replaced
            // whichever company wrote it. Closed bonuses are never touched.
            m_writer->replaceOpenRecord(
                {OpenRecordKey::anyCompany(pedido, codigo, record.tipo), OpenRecordRemoval::OnFailure::EndRun},
                m_insert, record);
        } else {
            m_walkObserver->bonusStepTaken(pedido, step);
        }

        membro = patrocinador;
    }
    if (membro != 0)
        end = WalkObserver::BonusWalkEnd::MetAgain;
    m_walkObserver->bonusWalkEnded(pedido, end, membro);
}
