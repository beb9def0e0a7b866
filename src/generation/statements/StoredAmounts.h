// The types of comissao_clie's amount columns, read once per run, and a record's amounts as
// that table stores them.
#pragma once

#include "database/NumberColumn.h"
#include "rules/CommissionRecord.h"

#include <QString>

class DatabaseSession;
class QSqlDatabase;
class QSqlQuery;

// The run writes its amounts as computed and the server stores them at the columns' types
// (an ERP's DECIMAL(15,2) money, DECIMAL(7,4) percentages): everything the program shows of
// a record it wrote is taken through stored(), so that the report, the log and the CSV add up
// to what the table holds. Unknown types leave the amounts as computed.
class StoredAmounts {
public:
    StoredAmounts() = default;
    StoredAmounts(const NumberColumn& valor, const NumberColumn& comissao, const NumberColumn& percentual)
        : m_valor(valor), m_comissao(comissao), m_percentual(percentual) {}

    // The statement that reads the columns' types: TABLE_NAME, the column's name in lower case,
    // DATA_TYPE, COLUMN_TYPE, NUMERIC_PRECISION, NUMERIC_SCALE of comissao_clie in the
    // current database, under any letter case of the table's name.
    static QString columnsStatement();
    // The types on the session's connection; when they cannot be read (no rights on
    // information_schema, a server that does not answer), amounts as computed. Throws nothing.
    static StoredAmounts read(DatabaseSession& session);
    // The same on a connection of its own (the set-up check's).
    static StoredAmounts read(QSqlDatabase& db);

    const NumberColumn& valor() const { return m_valor; }
    const NumberColumn& comissao() const { return m_comissao; }
    const NumberColumn& percentual() const { return m_percentual; }

    // `record` with its amounts as the table stores them.
    CommissionRecord stored(const CommissionRecord& record) const;

private:
    // The types from columnsStatement()'s result.
    static StoredAmounts fromRows(QSqlQuery& query);

    NumberColumn m_valor;
    NumberColumn m_comissao;
    NumberColumn m_percentual;
};
