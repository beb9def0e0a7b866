// The decisions of a preview walk, kept per order for its explanation.
#include "run/explain/ExplanationRecorder.h"

#include "database/DatabaseSession.h"
#include "database/QueryValues.h"
#include "statements/CommissionStatements.h"
#include "statements/OrderStatement.h"

#include <QSet>
#include <QSqlQuery>
#include <algorithm>

// Collects, for each order asked about, what the walk's callbacks report, then fills in from the
// database what they leave unsaid. The constructor creates one entry per order up front, and each
// callback tests for that key first, because operator[] on the map would insert an explanation for
// an order nobody asked about. readDetails belongs after the walk: it relies on `taken` to tell
// which orders need a reason for their absence, and on the stored steps and records for the client
// codes to name.
ExplanationRecorder::ExplanationRecorder(const QList<qint64>& pedidos) : m_pedidos(pedidos) {
    for (const qint64 pedido : pedidos)
        m_orders[pedido].pedido = pedido;
    // The records as the run's CSV gets them: once the order is walked, a member reached twice
    // leaving only the later record.
    onRecordLeft = [this](const CommissionRecord& record) {
        // A record's `movimento` holds the code of its order, so it is matched against the same
        // keys as `pedido`.
        if (m_orders.contains(record.movimento))
            m_orders[record.movimento].records << record;
    };
}

void ExplanationRecorder::orderTaken(const Order& order) {
    if (!m_orders.contains(order.pedido))
        return;
    OrderExplanation& explanation = m_orders[order.pedido];
    explanation.taken = true;
    // The copy is read again later: readNames takes the buyer from it, and walkedToTheEnd() its
    // `paid`.
    explanation.order = order;
}

// The walks' amounts are shown as the records hold them: the base as `valor`, what a member
// is paid as `comissao`, the bonus's difference as `percentual`.
void ExplanationRecorder::levelBase(qint64 pedido, double base) {
    // `base` is optional, so a reported base of 0 stays distinct from one never reported.
    if (m_orders.contains(pedido))
        m_orders[pedido].base = storedAmounts.valor().stored(base);
}

void ExplanationRecorder::buyerQualified(qint64 pedido, qint64, const MinimumPurchase& compra, bool read) {
    if (!m_orders.contains(pedido))
        return;
    m_orders[pedido].buyer = compra;
    m_orders[pedido].buyerRead = read;
}

void ExplanationRecorder::levelStepTaken(qint64 pedido, const LevelStep& step) {
    if (!m_orders.contains(pedido))
        return;
    // The step arrives const, so the amount is converted in a copy; its other fields are kept as
    // told.
    LevelStep shown = step;
    shown.comissao = storedAmounts.comissao().stored(step.comissao);
    m_orders[pedido].levels << shown;
}

void ExplanationRecorder::levelWalkEnded(qint64 pedido, LevelWalkEnd end) {
    if (m_orders.contains(pedido))
        m_orders[pedido].levelEnd = end;
}

void ExplanationRecorder::bonusStepTaken(qint64 pedido, const BonusStep& step) {
    if (!m_orders.contains(pedido))
        return;
    // Two amounts change here, each through the conversion of its own column.
    BonusStep shown = step;
    shown.comissao = storedAmounts.comissao().stored(step.comissao);
    shown.diferenca = storedAmounts.percentual().stored(step.diferenca);
    m_orders[pedido].bonuses << shown;
}

void ExplanationRecorder::bonusWalkEnded(qint64 pedido, BonusWalkEnd end, qint64 membro) {
    if (!m_orders.contains(pedido))
        return;
    // For a paid order, walkedToTheEnd() tests whether this is set, so it must stay empty until
    // the walk really reports an end.
    m_orders[pedido].bonusEnd = end;
    m_orders[pedido].bonusNext = membro;
}

void ExplanationRecorder::openRecordReplaced(const CommissionRecord& record) {
    if (m_orders.contains(record.movimento))
        m_orders[record.movimento].replaced << record;
}

void ExplanationRecorder::openRecordLeftInPlace(const CommissionRecord& record) {
    // The override hides the base class's handling, so it is called explicitly, and before the key
    // test, so that it also gets the records of orders not asked about.
    RunSummary::openRecordLeftInPlace(record);
    if (m_orders.contains(record.movimento))
        m_orders[record.movimento].leftInPlace << record;
}

void ExplanationRecorder::readDetails(DatabaseSession& session, const BaseDate& baseDate, qint64 movementType) {
    // Without orders, no conditions statement is built from an empty list of codes.
    if (m_pedidos.isEmpty())
        return;
    readConditions(session, baseDate, movementType);
    readNames(session);
}

// The conditions are tested by the server, as the order statement tests them (the status under
// the table's collation, the period by the server's date), so that the reason given is the one
// that left the order out.
void ExplanationRecorder::readConditions(DatabaseSession& session, const BaseDate& baseDate, qint64 movementType) {
    // Collects the orders the server returned a row for; the loop after the read needs it to tell
    // a missing order from one that fails a condition.
    QSet<qint64> found;
    session.lookup(orderConditionsStatement(baseDate, movementType, m_pedidos), [&](QSqlQuery& query) {
        const int codigo = columnIndex(query, QStringLiteral("codigo"));
        const int status = columnIndex(query, QStringLiteral("status"));
        const int encerrado = columnIndex(query, QStringLiteral("data_encerrado"));
        const int tipo = columnIndex(query, QStringLiteral("tipomovimento"));
        const int fechado = columnIndex(query, QStringLiteral("fechado"));
        const int noPeriodo = columnIndex(query, QStringLiteral("no_periodo"));
        const int doTipo = columnIndex(query, QStringLiteral("do_tipo"));
        const int geraComissao = columnIndex(query, QStringLiteral("gera_comissao"));
        while (query.next()) {
            const qint64 pedido = codeAt(query, codigo);
            if (!m_orders.contains(pedido))
                continue;
            found << pedido;
            OrderExplanation& explanation = m_orders[pedido];
            // Status, closing date and type are kept for taken orders too; only the reason below
            // is limited to the others.
            explanation.status = textAt(query, status);
            explanation.encerrado = dateAt(query, encerrado);
            explanation.tipoMovimento = codeAt(query, tipo);
            // A taken order keeps Absence::None. For the others the first failing test wins: with
            // fechado 1, no_periodo 0 and do_tipo 0 the reason is OutsidePeriod, and do_tipo is
            // not looked at.
            if (explanation.taken)
                continue;
            // A NULL (a closing day unknown) leaves the order out as a false condition does.
            if (codeAt(query, fechado) != 1)
                explanation.absence = OrderExplanation::Absence::NotClosed;
            else if (codeAt(query, noPeriodo) != 1)
                explanation.absence = OrderExplanation::Absence::OutsidePeriod;
            else if (codeAt(query, doTipo) != 1)
                explanation.absence = OrderExplanation::Absence::OtherMovementType;
            else if (codeAt(query, geraComissao) != 1)
                explanation.absence = OrderExplanation::Absence::NoCommissionItem;
            else
                explanation.absence = OrderExplanation::Absence::Unexplained;
        }
    });
    // An order without a row never entered the loop above, so its reason is set here. One that was
    // taken but has no row now keeps None, since the walk did see it.
    for (OrderExplanation& explanation : m_orders) {
        if (!explanation.taken && !found.contains(explanation.pedido))
            explanation.absence = OrderExplanation::Absence::NotFound;
    }
}

void ExplanationRecorder::readNames(DatabaseSession& session) {
    // A set, because the same member usually turns up in several steps and records and needs
    // asking for once.
    QSet<qint64> codes;
    for (const OrderExplanation& explanation : std::as_const(m_orders)) {
        codes << explanation.order.comprador;
        for (const LevelStep& step : explanation.levels)
            codes << step.membro;
        for (const BonusStep& step : explanation.bonuses)
            codes << step.membro;
        codes << explanation.bonusNext;
        for (const QList<CommissionRecord>* records :
             {&explanation.records, &explanation.replaced, &explanation.leftInPlace}) {
            for (const CommissionRecord& record : *records)
                codes << record.cliente;
        }
    }
    // 0 means no member: `bonusNext` holds it by default when no bonus walk has reported an end.
    codes.remove(0);
    if (codes.isEmpty())
        return;
    // A QSet has no defined order, so sorting gives the statement the same list for the same
    // codes.
    QList<qint64> sorted(codes.cbegin(), codes.cend());
    std::sort(sorted.begin(), sorted.end());
    // A code without a row gets no entry, and name() then returns an empty string.
    session.lookup(clientNamesStatement(sorted), [&](QSqlQuery& query) {
        const int codigo = columnIndex(query, QStringLiteral("codigo"));
        const int razao = columnIndex(query, QStringLiteral("razao"));
        while (query.next())
            m_names.insert(codeAt(query, codigo), textAt(query, razao));
    });
}
