// The order statement, built from fixed fragments that match the ERP's own reports.
#include "OrderStatement.h"

#include "SqlText.h"

// Assembles one SELECT that yields a row per closed order: the fixed joins and filters, then the
// closing-date condition, an optional movement type and the grouping. Fragments are appended
// without separators, so each begins with a blank.
QString orderStatement(const BaseDate& baseDate, qint64 movementType) {
    // The test on grupo sits in the where clause, so despite the outer joins an order without a
    // commission-generating item yields no row.
    QString sql = QStringLiteral(
        " select pedido.status, sum(i.total) as valor,  sum(juroscheque) as juros,  pedido.data, "
        "pedido.data_encerrado,  pedido.perccomissao, pedido.codigo,  pedido.cliente, pedido.forma_pagto, "
        "pedido.condicao,  cliente.cliente as supervisor, cliente.compra_minima  from pedido  left outer join "
        "cliente on cliente.codigo = pedido.cliente  left outer join items_pedido i on i.pedido = pedido.codigo  "
        "left outer join produto on produto.codigo = i.produto  left outer join grupo on grupo.codigo = "
        "produto.grupo  where grupo.geracomissao = \"S\"  and pedido.status = \"F\" ");
    // The dated condition has no upper end: a base month of March also takes orders closed in
    // April.
    if (baseDate.isCurrentMonth())
        sql += QStringLiteral(" and YEAR(pedido.data_encerrado) = year(current_date) and MONTH(pedido.data_encerrado) "
                              "= MONTH(current_date) ");
    else
        sql += QStringLiteral(" and pedido.data_encerrado >= ") + sqlDate(baseDate.since());
    if (movementType > 0)
        sql += QStringLiteral(" and pedido.tipomovimento = ") + QString::number(movementType);
    sql += QStringLiteral(" group by pedido.codigo order by pedido.codigo");
    return sql;
}
