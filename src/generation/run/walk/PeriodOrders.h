// The period's orders as a run takes them: the order statement's result, read whole before the
// walk (its row count is the progress bar's maximum), then row by row; orders a batch took and
// did not walk come again first, in their order.
#pragma once

#include "rules/Order.h"

#include <QList>
#include <QSqlQuery>
#include <deque>

class DatabaseSession;
class QSqlDatabase;

class PeriodOrders {
public:
    // The result lives on the session's connection: it is let go before the connection closes.
    void attach(const QSqlDatabase& connection) { Query = QSqlQuery(connection); }
    void detach() { Query = QSqlQuery(); }

    // Runs the order statement; the columns are found once, before the first row.
    void select(DatabaseSession& session, const QString& statement);
    int count() const { return Query.size() > 0 ? Query.size() : 0; }

    // The next order, or false at the end.
    bool next(Order& order);
    // Up to `most` orders for a batch; empty at the end.
    QList<Order> take(int most);
    // The orders of `batch` from `walked` on come again before the rest.
    void giveBack(const QList<Order>& batch, int walked);
    // Closes the result; nothing is given back any more.
    void close();
    void forgetGivenBack() { m_givenBack.clear(); }

private:
    Order orderAtRow() const;

    QSqlQuery Query;
    struct Columns {
        int codigo, cliente, supervisor, valor, juros, perccomissao, dataEncerrado, compraMinima;
    } m_columns{};
    std::deque<Order> m_givenBack;
};
