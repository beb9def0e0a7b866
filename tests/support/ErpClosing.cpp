// The ERP's closing and the checks of the table after it.
#include "ErpClosing.h"

#include "ErpRows.h"

namespace ErpClosing {

const QDate Today(2024, 3, 20);
const QDate PeriodStart(2024, 3, 1);

// Builds one script for ErpTestDatabase::run(). For a bonus it also adds the graduation and gives
// it to sponsor 50; otherwise the sponsor's graduation is the SQL word NULL.
QString network(const QString& tipo) {
    const bool bonus = tipo == QLatin1String("BONIFICACAO");
    QString script = ErpRows::level(1, "10") + ErpRows::commissionProduct() +
                     (bonus ? ErpRows::graduations({{10, QStringLiteral("dez"), QStringLiteral("10")}}) : QString()) +
                     ErpRows::member({.codigo = 50,
                                      .razao = QStringLiteral("patrocinador"),
                                      .graduacao = bonus ? QStringLiteral("10") : QStringLiteral("NULL")}) +
                     ErpRows::member({.codigo = 100, .razao = QStringLiteral("comprador"), .patrocinador = "50"});
    // Order 3 is worth 300, so the 10 % level gives 30 on it, an amount that neither the earlier
    // record (99) nor the inserted closed one (77) has.
    for (int codigo = 1; codigo <= 5; ++codigo) {
        const QString value = QString::number(100 * codigo);
        script += ErpRows::order({.codigo = codigo,
                                  .perccomissao = QStringLiteral("100"),
                                  .soma = value,
                                  .total = value,
                                  .juros = QStringLiteral("0")});
    }
    // 99 matches 10 % of none of the orders (10 to 50), so a record left as it was can be told
    // from one computed anew.
    for (int movimento = 1; movimento <= 5; ++movimento)
        script += ErpRows::record({.usuario = 2,
                                   .movimento = movimento,
                                   .tipo = tipo,
                                   .cliente = 50,
                                   .valor = QString::number(100 * movimento),
                                   .comissao = QStringLiteral("99"),
                                   .percentual = QStringLiteral("10")});
    return script;
}

// Only open records ('A') change, and only their status: the 99 stays. There is no filter on the
// member, so whoever has an open record of this type on order 3 is closed too.
QString closing(const QString& tipo) {
    return QStringLiteral(
               "update comissao_clie set status = 'F' where tipo = '%1' and status = 'A' and movimento in (3)")
        .arg(tipo);
}

QString closedRecordInserted(const QString& tipo) {
    return QStringLiteral(
               "insert into comissao_clie (usuario, empresa, data, data_movimento, movimento, tipo, cliente, "
               "valor, comissao, percentual, status, previsao, nivel) values (2, 1, '2024-03-19', "
               "'2024-03-15', 3, '%1', 50, 300, 77, 10, 'F', 'S', 1)")
        .arg(tipo);
}

// Each status comparison counts as 1 or 0, so the sums count closed and open records per key; two
// open ones alone are not reported. Company becomes 0 for a bonus, so a closed record in company 1
// and an open one in company 2 share a key. A failing query gives an "ERROR: " row, not an empty
// list.
QStringList keysPaidTwice(ErpTestDatabase& db) {
    return db.rows(QStringLiteral("select tipo, if(tipo = 'PEDIDO', empresa, 0), movimento, cliente from comissao_clie "
                                  "where tipo in ('PEDIDO', 'BONIFICACAO') "
                                  "group by tipo, if(tipo = 'PEDIDO', empresa, 0), movimento, cliente "
                                  "having sum(status = 'F') > 0 and sum(status = 'A') > 0"));
}

// After closing() alone on network()'s data this gives one row, "F|99".
QStringList closedOrderRecords(ErpTestDatabase& db, const QString& tipo) {
    return db.rows(QStringLiteral("select status, comissao from comissao_clie where movimento = 3 and cliente = 50 "
                                  "and tipo = '%1' order by codigo")
                       .arg(tipo));
}

} // namespace ErpClosing
