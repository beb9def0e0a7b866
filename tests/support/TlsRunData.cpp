// The data of runs asked for TLS.
#include "TlsRunData.h"

#include "database/MysqlConnection.h"

#include <QSqlDatabase>

QString tlsRunNetwork() {
    return QStringLiteral(R"(
insert into nivel_comissao (nivel, percentual, comissaoporvalor) values (1, 10, 0), (2, 4, 0);
insert into grupo (codigo, descricao, geracomissao) values (1, 'comissiona', 'S');
insert into produto (codigo, descricao, grupo) values (10, 'kit', 1);
insert into cliente (codigo, razao, cliente, ativo, compra_minima) values (20, 'topo', 0, 'S', 0);
insert into cliente (codigo, razao, cliente, ativo, compra_minima) values (50, 'patrocinador', 20, 'S', 0);
insert into cliente (codigo, razao, cliente, ativo, compra_minima) values (100, 'comprador', 50, 'S', 0);
insert into pedido (codigo, cliente, data, data_encerrado, status, perccomissao, tipomovimento, soma)
    values (1, 100, curdate(), curdate(), 'F', 50, 1, 100), (2, 100, curdate(), curdate(), 'F', 50, 1, 100);
insert into items_pedido (pedido, produto, total) values (1, 10, 123.45), (2, 10, 80);
)");
}

QString inClearRefusal() {
    NetworkSettings tls;
    tls.tls = true;
    return unencryptedRefusal(QSqlDatabase(), tls);
}
