// The order statement, built from fixed fragments that match the ERP's own reports. The
// period's and the movement type's conditions are written once, for the statement and for
// the test of why it left an order out.
#include "statements/OrderStatement.h"

#include "database/SqlText.h"

namespace {
// The period's condition, ending with the blank the run's statement has always had there.
QString periodCondition(const BaseDate& baseDate) {
    return periodConditionOn(baseDate, QStringLiteral("pedido.data_encerrado"));
}

// Callers add this only for a type above 0, so type 7 becomes "pedido.tipomovimento = 7" and 0
// never reaches the SQL.
QString movementTypeCondition(qint64 movementType) {
    return QStringLiteral("pedido.tipomovimento = ") + QString::number(movementType);
}
} // namespace

// Pastes `column` in as SQL text, so it must be a column expression, not a value. Only the current
// month's condition has an upper end; the other two also take in everything later.
QString periodConditionOn(const BaseDate& baseDate, const QString& column) {
    if (baseDate.isCurrentMonth())
        return QStringLiteral("YEAR(%1) = year(current_date) and MONTH(%1) = MONTH(current_date) ").arg(column);
    if (baseDate.isPreviousMonth())
        return column + QStringLiteral(" >= ") + previousMonthStart();
    return column + QStringLiteral(" >= ") + sqlDate(baseDate.since());
}

// On 31 March it steps back to 31 January, takes that month's last day and adds one: 1 February. A
// day clamped in a shorter month changes nothing, since last_day discards it.
QString previousMonthStart() {
    return QStringLiteral("last_day(current_date - interval 2 month) + interval 1 day");
}

// The test on grupo.geracomissao drops rows without a matching group, so despite the left joins
// only cliente may be missing. An order gives one row per commission-generating item; its other
// items stay out of any sum.
QString periodOrdersSource(const BaseDate& baseDate, qint64 movementType) {
    QString sql = QStringLiteral(
        "from pedido  left outer join cliente on cliente.codigo = pedido.cliente  left outer join items_pedido i on "
        "i.pedido = pedido.codigo  left outer join produto on produto.codigo = i.produto  left outer join grupo on "
        "grupo.codigo = produto.grupo  where grupo.geracomissao = \"S\"  and pedido.status = \"F\" ");
    sql += QStringLiteral(" and ") + periodCondition(baseDate);
    if (movementType > 0)
        sql += QStringLiteral(" and ") + movementTypeCondition(movementType);
    return sql;
}

QString orderStatement(const BaseDate& baseDate, qint64 movementType, const QList<qint64>& pedidos) {
    // statementPurpose() recognises this statement by its text before the first " where ", so that
    // part must not vary with the arguments.
    QString sql = QStringLiteral(" select pedido.status, sum(i.total) as valor,  sum(juroscheque) as juros,  "
                                 "pedido.data, pedido.data_encerrado,  pedido.perccomissao, pedido.codigo,  "
                                 "pedido.cliente, pedido.forma_pagto, pedido.condicao,  cliente.cliente as supervisor, "
                                 "cliente.compra_minima  ") +
                  periodOrdersSource(baseDate, movementType);
    if (!pedidos.isEmpty())
        sql += QStringLiteral(" and pedido.codigo in (") + sqlCodeList(pedidos) + QLatin1Char(')');
    sql += QStringLiteral(" group by pedido.codigo order by pedido.codigo");
    return sql;
}

// Reads pedido alone and tests the items with exists, so an order that fails a condition still
// gives its single row. Without a movement type, do_tipo is a constant 1.
QString orderConditionsStatement(const BaseDate& baseDate, qint64 movementType, const QList<qint64>& pedidos) {
    return QStringLiteral("select pedido.codigo, pedido.status, pedido.data_encerrado, pedido.tipomovimento, "
                          "pedido.status = \"F\" as fechado, (") +
           periodCondition(baseDate) + QStringLiteral(") as no_periodo, ") +
           (movementType > 0 ? QLatin1Char('(') + movementTypeCondition(movementType) + QLatin1Char(')')
                             : QStringLiteral("1")) +
           QStringLiteral(" as do_tipo, exists (select 1 from items_pedido i join produto on produto.codigo = "
                          "i.produto join grupo on grupo.codigo = produto.grupo where i.pedido = pedido.codigo and "
                          "grupo.geracomissao = \"S\") as gera_comissao from pedido where pedido.codigo in (") +
           sqlCodeList(pedidos) + QStringLiteral(") order by pedido.codigo");
}
