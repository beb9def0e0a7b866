// Level commissions up the buyer's sponsor chain, and the lookup of a member's sponsor
// with the sponsor's qualification.
#include "CommissionGenerator.h"

#include "CommissionStatements.h"
#include "Errors.h"
#include "QueryValues.h"

namespace {
const QString Yes = QStringLiteral("S");
const QString No = QStringLiteral("N");

// A member with no minimum (0 or less) always qualifies; otherwise what the member bought
// in the period must reach it.
QString minimumPurchaseFlag(double compraMinima, double total) {
    if (compraMinima <= 0)
        return Yes;
    return compraMinima > total ? No : Yes;
}

// Leaves a lookup query closed however the lookup ends, so the next user of the query
// starts from a clean state even after a failing statement.
class FinishOnExit {
public:
    explicit FinishOnExit(QSqlQuery& query) : m_query(query) {}
    ~FinishOnExit() { m_query.finish(); }
    FinishOnExit(const FinishOnExit&) = delete;
    FinishOnExit& operator=(const FinishOnExit&) = delete;

private:
    QSqlQuery& m_query;
};
} // namespace

void CommissionGenerator::LancaComissaoNiveis(qint64 pedido, qint64 comprador, double compraMinimaComprador,
                                              double valorLiquido, const QDate& inicio, const QDate& fim,
                                              const QDate& dataMovimento, double percComissao, const QString& tipo,
                                              const QString& previsao) {
    Query1.finish();
    exec(Query1, levelTableStatement());
    const int nivelColumn = columnIndex(Query1, QStringLiteral("nivel"));
    const int percentualColumn = columnIndex(Query1, QStringLiteral("percentual"));
    const int porValorColumn = columnIndex(Query1, QStringLiteral("comissaoporvalor"));
    if (!Query1.next()) {
        Query1.finish();
        // Without levels nothing can be paid on any order: the operator must define them
        // before the run can mean anything, so the whole run stops here.
        m_window.showMessage(
            QStringLiteral("Atenção! É necessário definir os níveis de comissão para poder continuar!"));
        throw SilentAbort();
    }

    const double base = percComissao * valorLiquido / 100;
    if (base <= 0) {
        Query1.finish();
        return;
    }

    // The buyer's own activity is not asked for: only the minimum purchase decides whether
    // the order pays the upline.
    QString compradorQualificado = Yes;
    if (compraMinimaComprador != 0) {
        Qaux.finish();
        FinishOnExit closeQaux(Qaux);
        exec(Qaux, buyerStatement(comprador, inicio, fim));
        const int compraMinimaColumn = columnIndex(Qaux, QStringLiteral("compra_minima"));
        const int totalColumn = columnIndex(Qaux, QStringLiteral("total"));
        double compraMinima = 0;
        double total = 0;
        if (Qaux.next()) {
            compraMinima = numberAt(Qaux, compraMinimaColumn);
            total = numberAt(Qaux, totalColumn);
        }
        compradorQualificado = minimumPurchaseFlag(compraMinima, total);
    }

    // One member per level row, qualified or not: a level a member cannot take is lost,
    // not handed up to the next qualified member.
    qint64 membro = comprador;
    bool hasLevel = true;
    do {
        const double percentualNivel = numberAt(Query1, percentualColumn);
        const qint64 nivel = codeAt(Query1, nivelColumn);
        const bool porValor = codeAt(Query1, porValorColumn) == 1;

        QString ativo;
        QString compraMinimaAtingida;
        membro = BuscaSupervisor(membro, inicio, fim, ativo, compraMinimaAtingida);

        if (membro > 0 && ativo == Yes && compraMinimaAtingida == Yes && compradorQualificado == Yes) {
            // A closed record is never replaced; a check that failed ("ERRO") is treated the
            // same way, so a member whose state is unknown is left alone.
            const QString fechado =
                ExecutaSQL(closedRecordCheck(m_window.company(), pedido, membro, tipo), QStringLiteral("C"));
            if (fechado.isEmpty()) {
                CommissionRecord record;
                record.empresa = m_window.company();
                record.usuario = m_window.commissionUser();
                record.data = m_clock();
                record.dataMovimento = dataMovimento;
                record.movimento = pedido;
                record.tipo = tipo;
                record.cliente = membro;
                record.valor = base;
                record.comissao = porValor ? percentualNivel : base * percentualNivel / 100;
                record.percentual = percentualNivel;
                record.status = QStringLiteral("A");
                record.previsao = previsao;
                record.nivel = nivel;
                const qint64 empresa = record.empresa;
                replaceOpenRecord(
                    [&] {
                        return ExecutaSQL(openRecordRemoval(empresa, pedido, membro, tipo), QStringLiteral("E")) !=
                               QLatin1String("ERRO");
                    },
                    m_levelInsert, record);
            }
        }
        hasLevel = Query1.next();
    } while (hasLevel && membro > 0);
    Query1.finish();
}

qint64 CommissionGenerator::BuscaSupervisor(qint64 membro, const QDate& inicio, const QDate& fim, QString& ativo,
                                            QString& compraMinima) {
    ativo = No;
    compraMinima = No;
    Qaux.finish();
    FinishOnExit closeQaux(Qaux);
    exec(Qaux, sponsorStatement(membro, inicio, fim));
    const int codigoColumn = columnIndex(Qaux, QStringLiteral("codigo"));
    const int ativoColumn = columnIndex(Qaux, QStringLiteral("ativo"));
    const int compraMinimaColumn = columnIndex(Qaux, QStringLiteral("compra_minima"));
    const int totalColumn = columnIndex(Qaux, QStringLiteral("total"));
    if (!Qaux.next())
        return 0;
    const qint64 patrocinador = codeAt(Qaux, codigoColumn);
    if (patrocinador == 0)
        return 0;
    ativo = textAt(Qaux, ativoColumn);
    compraMinima = minimumPurchaseFlag(numberAt(Qaux, compraMinimaColumn), numberAt(Qaux, totalColumn));
    return patrocinador;
}
