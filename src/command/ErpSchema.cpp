// The ERP's schema as --check reads it, and what it means for a run.
#include "command/ErpSchema.h"

#include <QRegularExpression>

void ErpSchema::addColumn(const Column& column) {
    m_columns << column;
}

void ErpSchema::addInsertTrigger(const QString& table, const QString& actionStatement) {
    m_insertTriggers.append({table, actionStatement});
}

bool ErpSchema::sameTable(const QString& found, const QString& name) const {
    return m_caseSensitive ? found == name : found.compare(name, Qt::CaseInsensitive) == 0;
}

// Tables are known only through their columns: one for which addColumn() was never called counts
// as absent.
bool ErpSchema::hasTable(const QString& name) const {
    for (const Column& column : m_columns) {
        if (sameTable(column.table, name))
            return true;
    }
    return false;
}

// The exact name wins: with both `Pedido` and `pedido` on a case-sensitive server the answer for
// `pedido` is empty. Where case does not matter, hasTable() already accepts either spelling and
// there is nothing to report.
QString ErpSchema::tableInOtherCase(const QString& name) const {
    if (!m_caseSensitive || hasTable(name))
        return QString();
    for (const Column& column : m_columns) {
        if (column.table.compare(name, Qt::CaseInsensitive) == 0)
            return column.table;
    }
    return QString();
}

// Lower case here lets callers look a column up by its lower-case name whatever the server's
// spelling; letter case counts only for table names.
QSet<QString> ErpSchema::columnsOf(const QString& name) const {
    QSet<QString> columns;
    for (const Column& column : m_columns) {
        if (sameTable(column.table, name))
            columns << column.column.toLower();
    }
    return columns;
}

// Each trigger's statement is parsed again on each call. An assignment counts wherever it stands
// in the body, even in a branch that may not run for a given insert.
bool ErpSchema::filledByTrigger(const QString& table, const QString& column) const {
    for (const auto& [triggerTable, statement] : m_insertTriggers) {
        if (sameTable(triggerTable, table) && assignedColumns(statement).contains(column.toLower()))
            return true;
    }
    return false;
}

// Drops the columns that are taken care of, one test after another. With NOT NULL columns a, b and
// c without defaults, `written` holding A and a trigger setting NEW.b, the result is c alone; with
// `triggersFill` false it is b and c.
QStringList ErpSchema::unfilledColumns(const QString& table, const QStringList& written, bool triggersFill) const {
    QStringList unfilled;
    for (const Column& column : m_columns) {
        if (!sameTable(column.table, table) || column.nullable || column.hasDefault)
            continue;
        const QString name = column.column.toLower();
        const QString extra = column.extra.toLower();
        // AUTO_INCREMENT numbers itself; a generated column (VIRTUAL/STORED GENERATED, MariaDB's
        // older PERSISTENT) takes no value at all.
        if (extra.contains(QLatin1String("auto_increment")) || extra.contains(QLatin1String("generated")) ||
            extra.contains(QLatin1String("virtual")) || extra.contains(QLatin1String("persistent")) ||
            extra.contains(QLatin1String("stored")))
            continue;
        if (written.contains(name, Qt::CaseInsensitive) || (triggersFill && filledByTrigger(table, name)))
            continue;
        unfilled << name;
    }
    return unfilled;
}

QString ErpSchema::dataType(const QString& table, const QString& column) const {
    for (const Column& found : m_columns) {
        if (sameTable(found.table, table) && found.column.compare(column, Qt::CaseInsensitive) == 0)
            return found.dataType.toLower();
    }
    return QString();
}

// Works on the text with patterns, in two passes whose results are merged: ":=" over the whole
// statement, then "=" inside each SET list. The set returned names a column once however often it
// is assigned.
QSet<QString> ErpSchema::assignedColumns(const QString& actionStatement) {
    // NEW.col, NEW.`col`, `NEW`.`col`, blanks around the dot.
    const QString target = QStringLiteral("`?new`?\\s*\\.\\s*`?(\\w+)`?\\s*");
    // ":=" assigns wherever it stands; "=" only in a SET list, up to the end of that statement
    // (SET a = f(x, y), NEW.col = 1).
    static const QRegularExpression walrus(QStringLiteral("(?<![\\w.`])") + target + QStringLiteral(":="),
                                           QRegularExpression::CaseInsensitiveOption);
    // The list stops at the semicolon, so in "SET NEW.a = 1; IF NEW.b = 0" only a is found.
    static const QRegularExpression set(QStringLiteral("\\bset\\s+([^;]*)"), QRegularExpression::CaseInsensitiveOption);
    // A target must open the list or follow a comma, which keeps out a NEW.col read on the
    // right-hand side, as in "SET NEW.a = NEW.b".
    static const QRegularExpression listed(QStringLiteral("(?:^|,)\\s*") + target + QStringLiteral("=(?!=)"),
                                           QRegularExpression::CaseInsensitiveOption);
    QSet<QString> columns;
    for (auto match = walrus.globalMatch(actionStatement); match.hasNext();)
        columns << match.next().captured(1).toLower();
    for (auto list = set.globalMatch(actionStatement); list.hasNext();) {
        const QString assignments = list.next().captured(1);
        for (auto match = listed.globalMatch(assignments); match.hasNext();)
            columns << match.next().captured(1).toLower();
    }
    return columns;
}
