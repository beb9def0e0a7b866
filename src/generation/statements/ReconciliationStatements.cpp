// The reconciliation's statements. The kinds and statuses are the run's own constants, the
// codes whole numbers: no outside text reaches them.
#include "statements/ReconciliationStatements.h"

#include "rules/CommissionKinds.h"
#include "statements/CommissionColumns.h"
#include "statements/OpenRecordStatements.h"
#include "statements/OrderStatement.h"

#include <QStringList>

namespace {
QString codeList(const QList<qint64>& codes) {
    QStringList texts;
    texts.reserve(codes.size());
    for (const qint64 code : codes)
        texts << QString::number(code);
    return texts.join(QLatin1Char(','));
}

// A record's columns as `alias`'s, then its codigo: the reads join comissao_clie to itself or
// to pedido, whose columns share names with it.
QString recordColumns(const QString& alias) {
    QStringList names;
    for (const CommissionColumn& column : commissionColumns())
        names << alias + QLatin1Char('.') + column.name;
    names << alias + QStringLiteral(".codigo");
    return names.join(QStringLiteral(", "));
}

QString bothKinds(const QString& alias) {
    return alias + QStringLiteral(".tipo in ('%1', '%2')").arg(LevelCommissionKind, GraduationBonusKind);
}

// `other` is of the key of `a`: a level record's key is of one company, a bonus's of every one.
// The index on (movimento, cliente, tipo, status) that --check asks for serves the lookup.
QString sameKey(const QString& other) {
    return QStringLiteral("%1.movimento = a.movimento and %1.cliente = a.cliente and %1.tipo = a.tipo and "
                          "(a.tipo = '%2' or %1.empresa = a.empresa)")
        .arg(other, GraduationBonusKind);
}
} // namespace

QString openRecordsBesideClosedStatement() {
    return QStringLiteral("select ") + recordColumns(QStringLiteral("a")) +
           QStringLiteral(" from comissao_clie a where a.status = 'A' and ") + bothKinds(QStringLiteral("a")) +
           QStringLiteral(" and exists (select 1 from comissao_clie f where ") + sameKey(QStringLiteral("f")) +
           QStringLiteral(" and f.status = 'F') order by a.movimento, a.tipo, a.cliente, a.codigo");
}

QString repeatedOpenRecordsStatement() {
    return QStringLiteral("select ") + recordColumns(QStringLiteral("a")) +
           QStringLiteral(" from comissao_clie a where a.status = 'A' and ") + bothKinds(QStringLiteral("a")) +
           QStringLiteral(" and exists (select 1 from comissao_clie o where ") + sameKey(QStringLiteral("o")) +
           QStringLiteral(" and o.status = 'A' and o.codigo <> a.codigo) order by a.movimento, a.tipo, a.cliente, "
                          "a.codigo");
}

QString openRecordsOfWalkedOrders(const QList<qint64>& movimentos) {
    return QStringLiteral("select ") + recordColumns(QStringLiteral("a")) +
           QStringLiteral(" from comissao_clie a where a.status = 'A' and ") + bothKinds(QStringLiteral("a")) +
           QStringLiteral(" and a.movimento in (") + codeList(movimentos) +
           QStringLiteral(") order by a.movimento, a.tipo, a.cliente, a.codigo");
}

// One pass over the records joined to their orders by the order's primary key. An open record
// counts as the period's when its order was closed in it or the record says so (an order
// cancelled may lose its closing date), and of the movement type by its order.
QString recordsOfOrdersThatNoLongerCount(const BaseDate& baseDate, qint64 movementType) {
    const QString ofPeriod =
        QStringLiteral("(") + periodConditionOn(baseDate, QStringLiteral("pedido.data_encerrado")) +
        QStringLiteral(" or ") + periodConditionOn(baseDate, QStringLiteral("a.data_movimento")) + QStringLiteral(")") +
        (movementType > 0 ? QStringLiteral(" and pedido.tipomovimento = ") + QString::number(movementType) : QString());
    const QString closed = QStringLiteral("coalesce(pedido.status = 'F', 0)");
    const QString generates =
        QStringLiteral("exists (select 1 from items_pedido i join produto on produto.codigo = i.produto join grupo on "
                       "grupo.codigo = produto.grupo where i.pedido = pedido.codigo and grupo.geracomissao = 'S')");
    return QStringLiteral("select ") + recordColumns(QStringLiteral("a")) +
           QStringLiteral(", case when pedido.codigo is null then 'P' when not ") + closed +
           QStringLiteral(" then 'E' else 'C' end as falta from comissao_clie a left join pedido on pedido.codigo = "
                          "a.movimento where ") +
           bothKinds(QStringLiteral("a")) + QStringLiteral(" and (pedido.codigo is null or (a.status = 'F' and not ") +
           closed + QStringLiteral(") or (a.status = 'A' and ") + ofPeriod + QStringLiteral(" and (not ") + closed +
           QStringLiteral(" or not ") + generates +
           QStringLiteral("))) and a.status in ('A', 'F') order by a.movimento, a.tipo, a.cliente, a.codigo");
}

QString reconciledRecordsStatus(const QList<qint64>& codigos) {
    return QStringLiteral("select codigo, status from comissao_clie where codigo in (") + codeList(codigos) +
           QStringLiteral(") for update");
}

QString reconciledRecordsRemoval(const QList<qint64>& codigos, qint64 usuario, bool unlessClosed) {
    return QStringLiteral("delete from comissao_clie where codigo in (") + codeList(codigos) +
           QStringLiteral(") and status = 'A' and usuario = ") + QString::number(usuario) +
           (unlessClosed ? QStringLiteral(" and ") + closedRecordsFound() + QStringLiteral(" = 0") : QString());
}
