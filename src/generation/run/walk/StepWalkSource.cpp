// The walks' facts, one statement each.
#include "run/walk/StepWalkSource.h"

#include "database/DatabaseSession.h"
#include "database/QueryValues.h"
#include "rules/CommissionKinds.h"
#include "run/StatementRunner.h"
#include "statements/CommissionStatements.h"

#include <QScopeGuard>

// Answers each question of the walks with a statement of its own, sent when asked, and keeps no
// facts between calls. Failed reads are thrown again with the order set by setOrder(), or with the
// record's key for a bonus check, while the level's closed record check returns its failure as a
// value. The level table has its own query, which needs attach() first; the other reads go through
// the session or the statement runner.
StepWalkSource::StepWalkSource(StatementRunner& statements)
    : m_statements(statements), m_session(statements.session()) {}

// Returns what `read` returns, so it serves both reads that give a value and reads that fill a
// variable of the caller.
template <class Read> auto StepWalkSource::named(Read read) {
    try {
        return read();
    } catch (...) {
        rethrowNamed(std::current_exception(), orderFailurePrefix(m_pedido, FailedStep::OrderRead));
    }
}

void StepWalkSource::attach() {
    Query1 = QSqlQuery(m_session.connection());
    // Set before any statement runs on the query; levelRows() only steps forward, so earlier rows
    // need not be kept.
    Query1.setForwardOnly(true);
}

QVector<LevelRow> StepWalkSource::levelTable() {
    return named([this] {
        Query1.finish();
        // Closes the result on every way out, including a throw from the statement or from reading
        // its columns. The rows are already copied by then.
        const auto closeQuery1 = qScopeGuard([this] { Query1.finish(); });
        return levelRows(m_session.exec(Query1, levelTableStatement()));
    });
}

// Needs a query already run and standing before its first row. Columns are found by name once,
// ahead of the loop, and an empty table gives an empty list.
QVector<LevelRow> StepWalkSource::levelRows(QSqlQuery& query) {
    const int nivelColumn = columnIndex(query, QStringLiteral("nivel"));
    const int percentualColumn = columnIndex(query, QStringLiteral("percentual"));
    const int porValorColumn = columnIndex(query, QStringLiteral("comissaoporvalor"));
    QVector<LevelRow> rows;
    while (query.next())
        rows.append(
            {codeAt(query, nivelColumn), numberAt(query, percentualColumn), codeAt(query, porValorColumn) == 1});
    return rows;
}

MinimumPurchase StepWalkSource::buyerPurchase(qint64 comprador, const QDate& inicio, const QDate& fim) {
    MinimumPurchase compra;
    named([&] {
        m_session.lookup(buyerStatement(comprador, inicio, fim), [&](QSqlQuery& query) {
            const int compraMinimaColumn = columnIndex(query, QStringLiteral("compra_minima"));
            const int totalColumn = columnIndex(query, QStringLiteral("total"));
            // Without a row the purchase keeps the defaults it was made with, and that is no
            // failure.
            if (query.next()) {
                compra.minimum = numberAt(query, compraMinimaColumn);
                compra.bought = numberAt(query, totalColumn);
            }
        });
    });
    return compra;
}

SponsorFacts StepWalkSource::sponsorOf(qint64 membro, const QDate& inicio, const QDate& fim) {
    SponsorFacts sponsor;
    named([&] { readSponsor(sponsor, membro, inicio, fim); });
    return sponsor;
}

// Fills `sponsor` in place. The columns are looked up before the row, so a missing column shows up
// even when the result is empty.
void StepWalkSource::readSponsor(SponsorFacts& sponsor, qint64 membro, const QDate& inicio, const QDate& fim) {
    m_session.lookup(sponsorStatement(membro, inicio, fim), [&](QSqlQuery& query) {
        const int codigoColumn = columnIndex(query, QStringLiteral("codigo"));
        const int ativoColumn = columnIndex(query, QStringLiteral("ativo"));
        const int compraMinimaColumn = columnIndex(query, QStringLiteral("compra_minima"));
        const int totalColumn = columnIndex(query, QStringLiteral("total"));
        if (!query.next())
            return;
        sponsor.patrocinador = codeAt(query, codigoColumn);
        // A code of 0 is treated like no row: the active mark and the purchase stay at their
        // defaults, whatever the row holds.
        if (sponsor.patrocinador == 0)
            return;
        sponsor.ativo = textAt(query, ativoColumn);
        sponsor.compra.minimum = numberAt(query, compraMinimaColumn);
        sponsor.compra.bought = numberAt(query, totalColumn);
    });
}

// The check runs through ExecutaSQL, which shows its failure and answers "ERRO"; a record's
// code is a number, so "ERRO" can only be the failure.
ClosedRecordCheck StepWalkSource::closedRecord(qint64 empresa, qint64 pedido, qint64 membro, const QString& tipo) {
    const QString fechado = m_statements.ExecutaSQL(closedRecordCheck(empresa, pedido, membro, tipo),
                                                    QStringLiteral("C"), {pedido, membro, tipo});
    if (fechado == QLatin1String("ERRO"))
        return ClosedRecordCheck::Failed;
    // Any text other than "ERRO" means a closed record was found, and empty text means none. The
    // failure must be sorted out first, or it would pass for a found record.
    return fechado.isEmpty() ? ClosedRecordCheck::None : ClosedRecordCheck::Found;
}

// A bonus's check is not shown and passed over: it ends the run, named as the level's would be.
bool StepWalkSource::closedBonus(qint64 pedido, qint64 membro) {
    bool found = false;
    try {
        // Looks at the first column of the first row: 1 or more means a closed bonus exists, while
        // 0 or no row means none.
        m_session.lookup(closedBonusCheck(pedido, membro),
                         [&](QSqlQuery& query) { found = query.next() && query.value(0).toLongLong() > 0; });
    } catch (...) {
        // Names the order, the member and the kind, where named() would give only the order.
        rethrowNamed(std::current_exception(), failurePrefix({pedido, membro, GraduationBonusKind}, FailedStep::Check));
    }
    return found;
}

// Inner join: no graduation, or a graduation without a row, gives no row, which reads as
// percentage 0 and sponsor 0.
BonusMemberFacts StepWalkSource::bonusMember(qint64 membro) {
    BonusMemberFacts facts;
    named([&] { readBonusMember(facts, membro); });
    return facts;
}

void StepWalkSource::readBonusMember(BonusMemberFacts& facts, qint64 membro) {
    m_session.lookup(bonusMemberStatement(membro), [&](QSqlQuery& query) {
        const int codigoColumn = columnIndex(query, QStringLiteral("codigo"));
        const int clienteColumn = columnIndex(query, QStringLiteral("cliente"));
        const int percentualColumn = columnIndex(query, QStringLiteral("percentual"));
        const int graduacaoColumn = columnIndex(query, QStringLiteral("descgraduacao"));
        if (!query.next())
            return;
        // Set only once a row is there, so a caller can tell a graduated member with percentage 0
        // from one without a graduation.
        facts.graduated = true;
        facts.codigo = codeAt(query, codigoColumn);
        facts.patrocinador = codeAt(query, clienteColumn);
        facts.percentual = numberAt(query, percentualColumn);
        facts.graduacao = textAt(query, graduacaoColumn);
    });
}
