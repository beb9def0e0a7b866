// The columns of a commission record (comissao_clie), each once: its name, the parameter the
// inserts bind it to, and the field of CommissionRecord it holds. The binds, the read-back of
// open records and the CSV take a record's columns from here; the inserts keep their own texts,
// which are checked against this list.
#pragma once

#include "rules/CommissionRecord.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <variant>

class QSqlQuery;

struct CommissionColumn {
    // What the column holds, and so how each reader and writer spells it.
    enum class Kind { Code, Amount, Date, Text };
    using Field = std::variant<qint64 CommissionRecord::*, double CommissionRecord::*, QDate CommissionRecord::*,
                               QString CommissionRecord::*>;

    QString name;      // in comissao_clie
    QString parameter; // in the inserts, without the colon
    Field field;

    Kind kind() const;
    // The record's value, typed as the inserts bind it.
    QVariant value(const CommissionRecord& record) const;
    // Sets the record's field from `column` of the query's current row (NULL reads as 0 or empty).
    void read(CommissionRecord& record, const QSqlQuery& query, int column) const;
};

// In the order of the table's own listing: empresa, usuario, data, ... nivel.
const QList<CommissionColumn>& commissionColumns();
// The column named `name`; nullptr when there is none.
const CommissionColumn* commissionColumn(const QString& name);
// "empresa, usuario, ..., nivel": a select of whole records.
QString commissionColumnList();
// A record from a row selected with commissionColumnList(), its columns first.
CommissionRecord commissionRecordAt(const QSqlQuery& query);
