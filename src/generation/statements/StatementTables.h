// What the run's statements need from the ERP's schema: the tables and columns they name,
// the access each table needs, and the indexes that keep the per-member lookups fast. Kept
// beside the statements (CommissionStatements.cpp, OrderStatement.cpp) so that a change to
// a statement changes this list in the same place; the set-up check reads only this list.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

struct StatementTable {
    QString name;
    QStringList columns;
    bool written = false; // INSERT and DELETE besides SELECT
};

// An index that serves a lookup: its first columns must be among `columns` (the lookup
// compares them with "=" or a range) and include one of `selective` (the ones that narrow
// the search to a few rows).
struct StatementIndex {
    QString table;
    QStringList columns;
    QStringList selective;
    QString purpose; // what stays fast with it, for the operator
};

const QList<StatementTable>& statementTables();
const QList<StatementIndex>& statementIndexes();
