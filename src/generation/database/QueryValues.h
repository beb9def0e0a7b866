// Reading result columns by name, where a NULL reads as 0 or as empty text.
#pragma once

#include <QDate>
#include <QSqlQuery>
#include <QString>

// The column's index in the query's result; -1 when absent (reads as 0 / empty). Take it
// before next(): on a positioned query Qt copies the whole row into the record it looks in,
// which once cost half of the client's work in a run.
int columnIndex(const QSqlQuery& query, const QString& name);

double numberAt(const QSqlQuery& query, int column);
qint64 codeAt(const QSqlQuery& query, int column);
QString textAt(const QSqlQuery& query, int column);
QDate dateAt(const QSqlQuery& query, int column);
