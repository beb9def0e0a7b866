// Reading result columns by name, where a NULL reads as 0 or as empty text.
#pragma once

#include <QDate>
#include <QSqlQuery>
#include <QString>

// The column's index in the query's current result; -1 when absent (reads as 0 / empty).
int columnIndex(const QSqlQuery& query, const QString& name);

double numberAt(const QSqlQuery& query, int column);
qint64 codeAt(const QSqlQuery& query, int column);
QString textAt(const QSqlQuery& query, int column);
QDate dateAt(const QSqlQuery& query, int column);
