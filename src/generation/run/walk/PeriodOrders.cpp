// The period's orders, row by row, with a batch's unwalked orders first.
#include "run/walk/PeriodOrders.h"

#include "database/DatabaseSession.h"
#include "database/QueryValues.h"

// Runs the order statement and hands its rows out as orders, one at a time or in batches. Each
// order comes first from those given back and then from the result, so an interrupted batch
// resumes where it stopped. The column places found here serve every later row, so this must run
// before the first order is taken.
void PeriodOrders::select(DatabaseSession& session, const QString& statement) {
    session.exec(Query, statement);
    m_columns.codigo = columnIndex(Query, QStringLiteral("codigo"));
    m_columns.cliente = columnIndex(Query, QStringLiteral("cliente"));
    m_columns.supervisor = columnIndex(Query, QStringLiteral("supervisor"));
    m_columns.valor = columnIndex(Query, QStringLiteral("valor"));
    m_columns.juros = columnIndex(Query, QStringLiteral("juros"));
    m_columns.perccomissao = columnIndex(Query, QStringLiteral("perccomissao"));
    m_columns.dataEncerrado = columnIndex(Query, QStringLiteral("data_encerrado"));
    m_columns.compraMinima = columnIndex(Query, QStringLiteral("compra_minima"));
}

bool PeriodOrders::next(Order& order) {
    if (!m_givenBack.empty()) {
        order = m_givenBack.front();
        m_givenBack.pop_front();
        return true;
    }
    if (!Query.next())
        return false;
    order = orderAtRow();
    return true;
}

QList<Order> PeriodOrders::take(int most) {
    QList<Order> batch;
    Order order;
    // The size is tested first, so a full batch does not draw one more order and lose it.
    while (batch.size() < most && next(order))
        batch << order;
    return batch;
}

void PeriodOrders::giveBack(const QList<Order>& batch, int walked) {
    // Goes backwards because each order is pushed to the front: with four orders and two walked,
    // the fourth goes in, then the third, and the third comes out next.
    for (int i = int(batch.size()) - 1; i >= walked; --i)
        m_givenBack.push_front(batch[i]);
}

void PeriodOrders::close() {
    m_givenBack.clear();
    Query.finish();
    Query.clear();
}

Order PeriodOrders::orderAtRow() const {
    Order order;
    order.pedido = codeAt(Query, m_columns.codigo);
    order.comprador = codeAt(Query, m_columns.cliente);
    order.patrocinador = codeAt(Query, m_columns.supervisor);
    order.valor = numberAt(Query, m_columns.valor);
    order.juros = numberAt(Query, m_columns.juros);
    order.valorLiquido = order.valor - order.juros;
    order.percComissao = numberAt(Query, m_columns.perccomissao);
    order.compraMinima = numberAt(Query, m_columns.compraMinima);
    order.encerrado = dateAt(Query, m_columns.dataEncerrado);
    // A net value of zero or less counts as unpaid: 100 with 100 of interest gives 0, and
    // OrderWalk::finish() skips its walks.
    order.paid = order.valorLiquido > 0;
    return order;
}
