// The ERP's closing and the checks of the table after it.
#include "ErpClosing.h"

namespace ErpClosing {

const QDate Today(2024, 3, 20);
const QDate PeriodStart(2024, 3, 1);

QString network() {
    return QStringLiteral(R"(
insert into nivel_comissao (nivel, percentual, comissaoporvalor) values (1, 10, 0);
insert into grupo (codigo, descricao, geracomissao) values (1, 'comissiona', 'S');
insert into produto (codigo, descricao, grupo) values (10, 'kit', 1);
insert into cliente (codigo, razao, cliente, ativo, compra_minima) values (50, 'patrocinador', 0, 'S', 0);
insert into cliente (codigo, razao, cliente, ativo, compra_minima) values (100, 'comprador', 50, 'S', 0);
insert into pedido (codigo, cliente, data, data_encerrado, status, perccomissao, tipomovimento, soma) select seq, 100, '2024-03-15', '2024-03-15', 'F', 100, 1, 100 * seq from seq_1_to_5;
insert into items_pedido (pedido, produto, total, juroscheque) select seq, 10, 100 * seq, 0 from seq_1_to_5;
insert into comissao_clie (empresa, usuario, data, data_movimento, movimento, tipo, cliente, valor, comissao, percentual, status, previsao, nivel) select 1, 2, '2024-03-16', '2024-03-15', seq, 'PEDIDO', 50, 100 * seq, 99, 10, 'A', 'S', 1 from seq_1_to_5;
)");
}

QString closing() {
    return QStringLiteral(
        "update comissao_clie set status = 'F' where tipo = 'PEDIDO' and status = 'A' and movimento in (3)");
}

QStringList keysPaidTwice(ErpTestDatabase& db) {
    return db.rows(QStringLiteral("select empresa, movimento, cliente from comissao_clie where tipo = 'PEDIDO' "
                                  "group by empresa, movimento, cliente "
                                  "having sum(status = 'F') > 0 and sum(status = 'A') > 0"));
}

QStringList closedOrderRecords(ErpTestDatabase& db) {
    return db.rows(QStringLiteral("select status, comissao from comissao_clie where movimento = 3 and cliente = 50 "
                                  "order by codigo"));
}

} // namespace ErpClosing
