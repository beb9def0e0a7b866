// The data of runs whose server stops answering.
#include "SilenceNetwork.h"

#include "ErpRows.h"

QString silenceNetwork() {
    QString script = QStringLiteral(R"(
insert into nivel_comissao (nivel, percentual, comissaoporvalor) values (1, 10, 0), (2, 5, 0), (3, 2, 0);
insert into grupo (codigo, descricao, geracomissao) values (1, 'comissiona', 'S');
insert into produto (codigo, descricao, grupo) values (10, 'kit', 1);
insert into cliente (codigo, razao, cliente, ativo, compra_minima) values (10, 'topo', 0, 'S', 0);
insert into cliente (codigo, razao, cliente, ativo, compra_minima) values (20, 'meio', 10, 'S', 0);
insert into cliente (codigo, razao, cliente, ativo, compra_minima) values (50, 'patrocinador', 20, 'S', 0);
insert into cliente (codigo, razao, cliente, ativo, compra_minima) values (100, 'comprador', 50, 'S', 0);
)");
    for (int codigo = 1; codigo <= 5; ++codigo)
        script += ErpRows::order({.codigo = codigo,
                                  .data = QStringLiteral("curdate()"),
                                  .soma = QStringLiteral("100"),
                                  .total = QString::number(100 * codigo)});
    return script;
}

QString slowInsert(double seconds) {
    return QStringLiteral("create trigger lento before insert on comissao_clie for each row "
                          "begin if NEW.cliente = 50 then do sleep(%1); end if; end;\n")
        .arg(seconds);
}

QString fastInsert() {
    return QStringLiteral("drop trigger lento;\n");
}

bool onlyWholeRecords(const QStringList& records, const QStringList& complete) {
    for (const QString& record : records) {
        if (!complete.contains(record))
            return false;
    }
    return true;
}
