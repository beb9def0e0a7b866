// Watches a preview walk of the orders asked about and keeps, per order, what the walks decided
// and what a run would leave and replace (OrderExplanation). As a RunSummary it also knows how
// the walk ended. readDetails() then asks the database what the walk does not say: why an order
// was not taken, and the names.
#pragma once

#include "rules/WalkObserver.h"
#include "run/RunSummary.h"
#include "run/explain/OrderExplanation.h"

#include <QHash>
#include <QList>
#include <QMap>

class BaseDate;
class DatabaseSession;

class ExplanationRecorder : public RunSummary, public WalkObserver {
public:
    // `pedidos` in the order they were asked about, each once.
    explicit ExplanationRecorder(const QList<qint64>& pedidos);

    // Reads why each order not taken was left out, and the name (cliente.razao) of every
    // buyer and member met. Throws DatabaseError.
    void readDetails(DatabaseSession& session, const BaseDate& baseDate, qint64 movementType);

    const QList<qint64>& pedidos() const { return m_pedidos; }
    OrderExplanation explanation(qint64 pedido) const { return m_orders.value(pedido); }
    // A member's name; empty when unknown.
    QString name(qint64 cliente) const { return m_names.value(cliente); }

    void orderTaken(const Order& order) override;
    void levelBase(qint64 pedido, double base) override;
    void buyerQualified(qint64 pedido, qint64 comprador, const MinimumPurchase& compra, bool read) override;
    void levelStepTaken(qint64 pedido, const LevelStep& step) override;
    void levelWalkEnded(qint64 pedido, LevelWalkEnd end) override;
    void bonusStepTaken(qint64 pedido, const BonusStep& step) override;
    void bonusWalkEnded(qint64 pedido, BonusWalkEnd end, qint64 membro) override;

    void openRecordReplaced(const CommissionRecord& record) override;
    void openRecordLeftInPlace(const CommissionRecord& record) override;

private:
    void readConditions(DatabaseSession& session, const BaseDate& baseDate, qint64 movementType);
    void readNames(DatabaseSession& session);

    QList<qint64> m_pedidos;
    QMap<qint64, OrderExplanation> m_orders;
    QHash<qint64, QString> m_names;
};
