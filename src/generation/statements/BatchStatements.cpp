// Statement texts of the batch reads.
#include "statements/BatchStatements.h"

#include "database/SqlText.h"
#include "rules/CommissionKinds.h"

#include <QStringList>

// UNION (not UNION ALL) keeps one row per code and depth, so a loop in the sponsor tree climbs
// no further than `depth` either.
QString chainMembersStatement(const QList<qint64>& starts, int depth) {
    // The starts enter at depth 0 and each pass adds the sponsors of the codes found before, until
    // profundidade reaches `depth`: with depth 2 and a chain 10, 7, 3, 1 the rows are (10, 0), (7,
    // 1), (3, 2), and 1 is not climbed to. A NULL or 0 sponsor ends a chain. A code reached at
    // several depths is read once (distinct). A start must have a row in cliente to come back at
    // all, while a sponsor without one still does, through the left join.
    return QStringLiteral("with recursive cadeia (codigo, profundidade) as (select cast(cliente.codigo as signed), "
                          "cast(0 as signed) from cliente where cliente.codigo in (") +
           sqlCodeList(starts) +
           QStringLiteral(") union select cast(cliente.cliente as signed), cadeia.profundidade + 1 from cadeia join "
                          "cliente on cliente.codigo = cadeia.codigo where cliente.cliente is not null and "
                          "cliente.cliente <> 0 and cadeia.profundidade < ") +
           QString::number(depth) +
           QStringLiteral(") select m.codigo as membro, cliente.codigo, cliente.ativo, cliente.compra_minima, "
                          "cliente.cliente, g.codigo as graduacao, g.descricao as descgraduacao, g.percentual from "
                          "(select distinct codigo from cadeia) m left outer join cliente on cliente.codigo = "
                          "m.codigo left outer join graduacao_marketing g on g.codigo = cliente.graduacao");
}

QString closedRecordsOfOrdersStatement(const QList<qint64>& movimentos, const QString& tipo) {
    // The kind is one of the generator's own constants, never outside input.
    return QStringLiteral("select empresa, movimento, cliente, codigo from comissao_clie  where movimento in (") +
           sqlCodeList(movimentos) + QStringLiteral(") and tipo = \"") + tipo +
           QStringLiteral("\" and status = \"F\" ");
}

// A member with closed bonuses of one order in two companies comes back twice, as nothing here
// removes duplicates.
QString closedBonusesOfOrdersStatement(const QList<qint64>& movimentos) {
    return QStringLiteral("select movimento, cliente from comissao_clie  where movimento in (") +
           sqlCodeList(movimentos) + QStringLiteral(") and tipo = \"") + GraduationBonusKind +
           QStringLiteral("\" and status = \"F\" ");
}

// An empty `windows` gives an empty text, which is no statement to send.
QString purchasesStatement(const QList<PurchaseWindow>& windows) {
    QStringList selects;
    selects.reserve(windows.size());
    for (int i = 0; i < windows.size(); ++i) {
        const PurchaseWindow& window = windows[i];
        // The index tells apart the rows of a member listed in two windows: clients 5 and 9 in
        // windows[0] and 5 in windows[1] can give (0, 5), (0, 9), (1, 5). Both days are included,
        // and a member without closed orders in the window has no row rather than a zero total.
        selects << QStringLiteral("select ") + QString::number(i) +
                       QStringLiteral(" as janela, cliente, sum(pedido.soma) total from pedido where cliente in (") +
                       sqlCodeList(window.clientes) + QStringLiteral(") and pedido.data_encerrado >= ") +
                       sqlDate(window.inicio) + QStringLiteral(" and pedido.data_encerrado <= ") + sqlDate(window.fim) +
                       QStringLiteral(" and pedido.status = \"F\"  group by cliente");
    }
    return selects.join(QStringLiteral(" union all "));
}

QString serverLimitsStatement() {
    return QStringLiteral("select version() as versao, @@max_allowed_packet as pacote");
}
