// What a statement of the run is for, in the operator's words.
#include "statements/StatementPurpose.h"

#include "rules/BaseDate.h"
#include "rules/CommissionKinds.h"
#include "statements/BatchStatements.h"
#include "statements/CommissionStatements.h"
#include "statements/OrderStatement.h"

#include <QDate>
#include <QList>

namespace {

// The fixed start of a statement, up to where its values come in.
QString startOf(const QString& statement, const QString& before) {
    const qsizetype at = statement.indexOf(before);
    return at < 0 ? statement : statement.left(at);
}

struct Purpose {
    QString start;
    const char* words;
};

const QList<Purpose>& purposes() {
    static const QList<Purpose> known = [] {
        const QDate day(2000, 1, 1);
        const QString where = QStringLiteral(" where ");
        return QList<Purpose>{
            {startOf(orderStatement(BaseDate(), 0), where), "a seleção dos pedidos do período"},
            // A batch's facts: the level table with the chains and closed records after it, the
            // chains read on, the purchases of the closing days.
            {levelTableStatement() + QLatin1Char(';'), "uma leitura do lote de pedidos"},
            {startOf(chainMembersStatement({1}, 1), QStringLiteral(" in (")), "uma leitura do lote de pedidos"},
            {startOf(purchasesStatement({{day, day, {1}}}), where), "uma leitura do lote de pedidos"},
            {startOf(openRecordsOfOrders({1}), where), "uma leitura dos registros abertos dos pedidos"},
            // Step by step, one fact per statement.
            {levelTableStatement(), "uma leitura dos dados de um pedido"},
            {startOf(buyerStatement(1, day, day), QStringLiteral("(select ")), "uma leitura dos dados de um pedido"},
            {startOf(sponsorStatement(1, day, day), QStringLiteral("(select ")), "uma leitura dos dados de um pedido"},
            {startOf(bonusMemberStatement(1), where), "uma leitura dos dados de um pedido"},
            {startOf(closedRecordCheck(1, 1, 1, LevelCommissionKind), where), "uma leitura dos dados de um pedido"},
            {startOf(closedBonusCheck(1, 1), where), "uma leitura dos dados de um pedido"},
        };
    }();
    return known;
}

// A member's replace: its transaction, its lock read, removal and insert, alone or among a
// batch's.
bool writesRecords(const QString& sql) {
    for (const char* fragment : {"insert into comissao_clie", "delete from comissao_clie", "begin work"}) {
        if (sql.contains(QLatin1String(fragment), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

} // namespace

QString statementPurpose(const QString& sql) {
    if (writesRecords(sql))
        return QStringLiteral("uma gravação de comissões");
    for (const Purpose& purpose : purposes()) {
        if (sql.startsWith(purpose.start))
            return QString::fromUtf8(purpose.words);
    }
    return QStringLiteral("um comando SQL da geração");
}
