// What --check reads of the ERP's schema, in two statements (its columns, and the BEFORE INSERT
// triggers of comissao_clie), and what follows from it for a run: the tables as the statements
// name them, the columns an insert of a record leaves unfilled, the columns whose type makes a
// run read or compare the wrong value. Decided here from the values read, so that each finding
// can be tested without a server.
#pragma once

#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

class ErpSchema {
public:
    struct Column {
        QString table; // as the server spells it
        QString column;
        bool nullable = true;
        bool hasDefault = false; // COLUMN_DEFAULT is not SQL NULL
        QString extra;           // EXTRA: auto_increment, VIRTUAL GENERATED, ...
        QString dataType;        // DATA_TYPE, in lower case
    };

    // `caseSensitiveNames`: @@lower_case_table_names = 0, where `Pedido` is not `pedido`.
    void setCaseSensitiveNames(bool caseSensitive) { m_caseSensitive = caseSensitive; }
    void addColumn(const Column& column);
    // A BEFORE INSERT trigger of `table` (EVENT_OBJECT_TABLE) and its ACTION_STATEMENT.
    void addInsertTrigger(const QString& table, const QString& actionStatement);

    // The table the statements name as `name` (lower case) is there as they name it.
    bool hasTable(const QString& name) const;
    // The table named in another letter case, on a server that tells them apart, when `name`
    // itself is not there; empty otherwise.
    QString tableInOtherCase(const QString& name) const;
    // The columns of the table `name`, in lower case.
    QSet<QString> columnsOf(const QString& name) const;
    // The NOT NULL columns of `table` without a default that an insert naming only `written`
    // leaves to the server: neither AUTO_INCREMENT nor generated, and, when `triggersFill`,
    // set by no BEFORE INSERT trigger. In the table's order.
    QStringList unfilledColumns(const QString& table, const QStringList& written, bool triggersFill = true) const;
    // A BEFORE INSERT trigger of `table` assigns `column`.
    bool filledByTrigger(const QString& table, const QString& column) const;
    // The DATA_TYPE of `table`.`column`, lower case; empty when there is no such column.
    QString dataType(const QString& table, const QString& column) const;

    // The columns a BEFORE INSERT trigger assigns (SET NEW.col = ..., NEW.col := ...), in lower
    // case; a comparison such as IF NEW.col = 0 is no assignment.
    static QSet<QString> assignedColumns(const QString& actionStatement);

private:
    // The table as the statements name it: exactly so where names are case-sensitive.
    bool sameTable(const QString& found, const QString& name) const;

    bool m_caseSensitive = false;
    QList<Column> m_columns;
    QList<QPair<QString, QString>> m_insertTriggers; // table, action statement
};
