// The statements of the table's reconciliation with the period (quarvel-gerar --conferir): the
// set-wise reads of the records no run will ever replace, over the whole table, and the removal
// of one key's listed records. Every read selects a record's columns (commissionColumns(), in
// their order), then its codigo, then what the statement tells of it.
#pragma once

#include "rules/BaseDate.h"
#include "rules/OpenRecordKey.h"

#include <QList>
#include <QString>

// Open records of both kinds beside a closed record of their key, over the whole table.
QString openRecordsBesideClosedStatement();
// Open records of both kinds whose key holds another open record, over the whole table.
QString repeatedOpenRecordsStatement();
// Open records of both kinds of the orders `movimentos`.
QString openRecordsOfWalkedOrders(const QList<qint64>& movimentos);
// Records of both kinds whose order no longer counts, then a last column `falta`: "P" its order
// no longer exists (open or closed, over the whole table), "E" it is no longer closed (a closed
// record over the whole table; an open one when the order or the record is of the period), "C"
// it is closed but has no commission-generating item any more (an open record of the period).
QString recordsOfOrdersThatNoLongerCount(const BaseDate& baseDate, qint64 movementType);

// Inside the key's transaction, after closedRecordLock(key): the status of each of `codigos`
// still there, locked.
QString reconciledRecordsStatus(const QList<qint64>& codigos);
// Removes those of `codigos` that are still open and written with `usuario`; with
// `unlessClosed`, only while closedRecordLock() found no closed record of the key.
QString reconciledRecordsRemoval(const QList<qint64>& codigos, qint64 usuario, bool unlessClosed);
