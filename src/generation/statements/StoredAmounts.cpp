// The types of comissao_clie's amount columns and a record's amounts as stored.
#include "statements/StoredAmounts.h"

#include "database/CheckedQuery.h"
#include "database/DatabaseSession.h"

#include "core/Errors.h"

#include <QMap>
#include <QSqlQuery>
#include <QVariant>

QString StoredAmounts::columnsStatement() {
    // One statement, whatever the server's lower_case_table_names: the table's name is
    // compared in lower case and told back as stored.
    return QStringLiteral(
        "select TABLE_NAME, lower(COLUMN_NAME), DATA_TYPE, COLUMN_TYPE, NUMERIC_PRECISION, NUMERIC_SCALE "
        "from information_schema.COLUMNS where TABLE_SCHEMA = database() and lower(TABLE_NAME) = 'comissao_clie' "
        "and lower(COLUMN_NAME) in ('valor', 'comissao', 'percentual')");
}

StoredAmounts StoredAmounts::read(DatabaseSession& session) {
    StoredAmounts amounts;
    try {
        session.lookup(columnsStatement(), [&](QSqlQuery& query) { amounts = fromRows(query); });
    } catch (const DatabaseError&) {
        return {};
    }
    return amounts;
}

StoredAmounts StoredAmounts::read(QSqlDatabase& db) {
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!tryExec(query, columnsStatement()))
        return {};
    return fromRows(query);
}

StoredAmounts StoredAmounts::fromRows(QSqlQuery& query) {
    // Rows by table name: on a server that tells names apart by case, another table may differ
    // from the run's only in it; the statements name comissao_clie, which is then the one meant.
    QMap<QString, QMap<QString, NumberColumn>> tables;
    while (query.next())
        tables[query.value(0).toString()][query.value(1).toString()] = NumberColumn::fromSchema(
            query.value(2).toString(), query.value(3).toString(), query.value(4), query.value(5));
    if (tables.isEmpty())
        return {};
    const QMap<QString, NumberColumn> columns = tables.value(QStringLiteral("comissao_clie"), tables.first());
    return StoredAmounts(columns.value(QStringLiteral("valor")), columns.value(QStringLiteral("comissao")),
                         columns.value(QStringLiteral("percentual")));
}

CommissionRecord StoredAmounts::stored(const CommissionRecord& record) const {
    CommissionRecord shown = record;
    shown.valor = m_valor.stored(record.valor);
    shown.comissao = m_comissao.stored(record.comissao);
    shown.percentual = m_percentual.stored(record.percentual);
    return shown;
}
