// The ERP's closing and the checks of the table after it.
#include "ErpClosing.h"

#include "ErpRows.h"

namespace ErpClosing {

// Supplies the data, the closing statement and the checks for a run that meets the ERP's closing.
// network is loaded first, closing turns order 3's open records from A to F while the run is under
// way, and the two queries then read what the table holds.
const QDate Today(2024, 3, 20);
const QDate PeriodStart(2024, 3, 1);

QString network() {
    QString script = ErpRows::level(1, "10") + ErpRows::commissionProduct() +
                     ErpRows::member({.codigo = 50, .razao = QStringLiteral("patrocinador")}) +
                     ErpRows::member({.codigo = 100, .razao = QStringLiteral("comprador"), .patrocinador = "50"});
    for (int codigo = 1; codigo <= 5; ++codigo) {
        const QString value = QString::number(100 * codigo);
        script += ErpRows::order({.codigo = codigo,
                                  .perccomissao = QStringLiteral("100"),
                                  .soma = value,
                                  .total = value,
                                  .juros = QStringLiteral("0")});
    }
    // Order 3 is worth 300 and 10 % of that is 30, so a comissao of 99 marks a record the run has
    // not rewritten.
    for (int movimento = 1; movimento <= 5; ++movimento)
        script += ErpRows::record({.usuario = 2,
                                   .movimento = movimento,
                                   .cliente = 50,
                                   .valor = QString::number(100 * movimento),
                                   .comissao = QStringLiteral("99"),
                                   .percentual = QStringLiteral("10")});
    return script;
}

// Touches only rows that are open when it executes: a record inserted as A afterwards stays open
// beside the closed one.
QString closing() {
    return QStringLiteral(
        "update comissao_clie set status = 'F' where tipo = 'PEDIDO' and status = 'A' and movimento in (3)");
}

QStringList keysPaidTwice(ErpTestDatabase& db) {
    // A comparison counts as 1 or 0 in MariaDB, so each sum is a number of rows. Two closed
    // records without an open one are not listed.
    return db.rows(QStringLiteral("select empresa, movimento, cliente from comissao_clie where tipo = 'PEDIDO' "
                                  "group by empresa, movimento, cliente "
                                  "having sum(status = 'F') > 0 and sum(status = 'A') > 0"));
}

QStringList closedOrderRecords(ErpTestDatabase& db) {
    return db.rows(QStringLiteral("select status, comissao from comissao_clie where movimento = 3 and cliente = 50 "
                                  "order by codigo"));
}

} // namespace ErpClosing
