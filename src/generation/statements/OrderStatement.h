// The statement that selects the period's closed orders with commission-generating items, and
// the one that tells, for orders it did not select, which of its conditions each one fails.
#pragma once

#include "rules/BaseDate.h"

#include <QList>
#include <QString>

// A blank base date selects the server's current month; otherwise the orders closed on or
// after its first day (30/12/1899 for text that is not a date). A movement type above 0
// selects that type only. With `pedidos`, only those orders of the period (an explanation).
QString orderStatement(const BaseDate& baseDate, qint64 movementType, const QList<qint64>& pedidos = {});
// The order statement's tables and conditions, from "from" to the last condition: the rows it
// groups by order, for another statement over the same orders (items_pedido as `i`).
QString periodOrdersSource(const BaseDate& baseDate, qint64 movementType);
// The period's condition on the date column `column` ("pedido.data_encerrado" for the order
// statement's): the server's current month, or on and after the base date (for the previous
// month, its first day as the server counts it).
// The first day of the server's previous month, as an SQL expression of type DATE.
QString previousMonthStart();
QString periodConditionOn(const BaseDate& baseDate, const QString& column);
// For each existing order of `pedidos`, the order statement's conditions tested one by one:
// codigo, status, data_encerrado, tipomovimento, then 1/0 (NULL when unknown) for fechado (its
// status is "F"), no_periodo, do_tipo, gera_comissao (an item of a commission-generating group).
QString orderConditionsStatement(const BaseDate& baseDate, qint64 movementType, const QList<qint64>& pedidos);
