// Statement texts of the level commissions and the graduation bonus. The fragments are
// kept as the ERP's other programs write them, blanks and double-quoted constants included,
// so the statements can be compared with theirs in the server's log.
#include "statements/CommissionStatements.h"

#include "database/SqlText.h"
#include "rules/CommissionKinds.h"
#include "rules/OpenRecordKey.h"
#include "statements/CommissionColumns.h"
#include "statements/OpenRecordStatements.h"

namespace {
// QString::number ignores the locale, so a code gets no group separators: 1234567 is written
// 1234567.
QString code(qint64 value) {
    return QString::number(value);
}

} // namespace

QString levelTableStatement() {
    return QStringLiteral(
        "select nivel, nivel_comissao.percentual, comissaoporvalor  from nivel_comissao order by nivel ");
}

// The total comes from a scalar subquery, so a buyer who bought nothing in the period still has a
// row, with a NULL total. The left join likewise keeps a buyer without a graduation, its columns
// NULL. Only a buyer missing from cliente gives no row.
QString buyerStatement(qint64 comprador, const QDate& inicio, const QDate& fim) {
    return QStringLiteral("select cliente.codigo, cliente.ativo, cliente.compra_minima, g.descricao as descgraduacao, "
                          "g.percentual, (select sum(pedido.soma) total from pedido where cliente = ") +
           code(comprador) + QStringLiteral(" and pedido.data_encerrado >= ") + sqlDate(inicio) +
           QStringLiteral(" and pedido.data_encerrado <= ") + sqlDate(fim) +
           QStringLiteral(" and pedido.status = \"F\" ) as total ") + QStringLiteral(" from cliente ") +
           QStringLiteral(" left outer join graduacao_marketing g on g.codigo = cliente.graduacao ") +
           QStringLiteral(" where cliente.codigo = ") + code(comprador);
}

// The outer row is the member's own and `clie` is the sponsor's. In the subquery the bare
// `cliente` is the order's column and `cliente.cliente` the member's sponsor: for member 12
// sponsored by 7, it sums the orders of 7. A member without a sponsor still gives a row, with
// clie.codigo NULL, so a row alone does not mean that a sponsor exists.
QString sponsorStatement(qint64 membro, const QDate& inicio, const QDate& fim) {
    return QStringLiteral("select clie.codigo, clie.ativo, clie.compra_minima, g.descricao as descgraduacao, "
                          "g.percentual, (select sum(pedido.soma) total from pedido where cliente = cliente.cliente  "
                          "and pedido.data_encerrado >= ") +
           sqlDate(inicio) + QStringLiteral(" and pedido.data_encerrado <= ") + sqlDate(fim) +
           QStringLiteral(" and pedido.status = \"F\" ) as total ") + QStringLiteral(" from cliente ") +
           QStringLiteral(" left outer join cliente clie on clie.codigo = cliente.cliente ") +
           QStringLiteral(" left outer join graduacao_marketing g on g.codigo = cliente.graduacao ") +
           QStringLiteral(" where cliente.codigo = ") + code(membro);
}

QString closedRecordCheck(qint64 empresa, qint64 movimento, qint64 cliente, const QString& tipo) {
    // The kind is one of the generator's own constants, never outside input.
    return QStringLiteral("select codigo from comissao_clie  where empresa = ") + code(empresa) +
           QStringLiteral(" and movimento = ") + code(movimento) + QStringLiteral(" and cliente = ") + code(cliente) +
           QStringLiteral(" and tipo = \"") + tipo + QStringLiteral("\" and status = \"F\" ");
}

// A key with a company makes openRecords() take the condition that starts with empresa, so open
// records of the same order and member in other companies stay.
QString openRecordRemoval(qint64 empresa, qint64 movimento, qint64 cliente, const QString& tipo) {
    return openRecordsRemoval(OpenRecordKey::ofCompany(empresa, movimento, cliente, tipo));
}

// A record goes in only when the lock read before it (closedRecordLock) found no closed record
// of its key: otherwise closedRecordGuard() makes the insert fail.
QString levelInsertStatement(const QString& found) {
    // The guard is added to the level so that it needs no column of its own: with nothing closed,
    // level 2 is stored as 2 + 0 = 2. The lock must have set `found` earlier on the same
    // connection: a session variable never set is NULL, NULL > 0 is not true, and the insert would
    // go through unchecked.
    return QStringLiteral("insert into comissao_clie(usuario, empresa, data, data_movimento, movimento, tipo, cliente, "
                          "valor, comissao, percentual, status, previsao, nivel) values(:usuario, :empresa, :data, "
                          ":data_movimento, :movimento,  :tipo, :cliente, :valor, :comissao,:perc, :status, :previsao, "
                          ":nivel + ") +
           closedRecordGuard(found) + QLatin1Char(')');
}

// The inner join gives no row for a member without a graduation, unlike the left joins of the
// buyer and sponsor reads.
QString bonusMemberStatement(qint64 membro) {
    return QStringLiteral("select cliente.codigo, cliente.razao, cliente.cliente, g.descricao as descgraduacao, "
                          "g.percentual from cliente join graduacao_marketing g on g.codigo = cliente.graduacao  "
                          "where cliente.codigo = ") +
           code(membro);
}

// A key of any company leaves empresa out of the condition, so one removal takes the member's open
// bonuses of the order in all companies.
QString openBonusRemoval(qint64 movimento, qint64 cliente) {
    return openRecordsRemoval(OpenRecordKey::anyCompany(movimento, cliente, GraduationBonusKind));
}

// A count gives one row even when nothing is closed, so its value must be read;
// closedRecordCheck() is answered by the presence of a row instead.
QString closedBonusCheck(qint64 movimento, qint64 cliente) {
    return QStringLiteral("select count(*) from comissao_clie  where movimento = ") + code(movimento) +
           QStringLiteral(" and cliente = ") + code(cliente) + QStringLiteral(" and tipo = \"") + GraduationBonusKind +
           QStringLiteral("\" and status = \"F\" ");
}

// `found` must be the variable that the lock set for this very record: among writes sent together
// each member has its own, such as closedRecordsFound(2) for the second.
QString bonusInsertStatement(const QString& found) {
    return QStringLiteral("insert into comissao_clie(empresa, usuario, data, data_movimento, movimento, tipo, cliente, "
                          "valor, comissao, percentual, status, previsao, nivel) values(:empresa, :usuario, :data, "
                          ":data_movimento, :movimento, :tipo, :cliente, :valor, :comissao,:perc, :status, :previsao, "
                          ":nivel + ") +
           closedRecordGuard(found) + QLatin1Char(')');
}

// For a write sent on its own: it pairs with closedRecordLock(key), which sets the same variable
// without a member number.
QString levelInsertStatement() {
    return levelInsertStatement(closedRecordsFound());
}

QString bonusInsertStatement() {
    return bonusInsertStatement(closedRecordsFound());
}

QString openRecordsOfOrders(const QList<qint64>& movimentos) {
    // The record's columns come first and in their list's order, as commissionRecordAt() needs
    // them. The arg() call binds to the second literal only, before the pieces are joined. Ending
    // the sort with codigo gives a fixed order to several open records of one order, kind and
    // member.
    return QStringLiteral("select ") + commissionColumnList() +
           QStringLiteral(" from comissao_clie where status = 'A' and tipo in ('%1', '%2') and movimento in (")
               .arg(LevelCommissionKind, GraduationBonusKind) +
           sqlCodeList(movimentos) + QStringLiteral(") order by movimento, tipo, cliente, codigo");
}

// Codes without a row are left out and the order is not fixed, so names are matched by codigo and
// not by their position in `codigos`.
QString clientNamesStatement(const QList<qint64>& codigos) {
    return QStringLiteral("select codigo, razao from cliente where codigo in (") + sqlCodeList(codigos) +
           QLatin1Char(')');
}
