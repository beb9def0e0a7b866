// The statements on a member's open records that a new record replaces (OpenRecordKey): their
// removal, the preview's count of what it would take, and the lock of a level record's key
// that keeps a new record from going in beside a closed one.
#pragma once

#include "rules/OpenRecordKey.h"

#include <QString>

// The removal of the key's open records, as the ERP's other programs write it.
QString openRecordsRemoval(const OpenRecordKey& key);
// What openRecordsRemoval() would take, counted.
QString openRecordsCount(const OpenRecordKey& key);

// Inside the write's transaction: closedRecordLock() locks every record of the key (open ones
// too, so that a closing cannot start on them until the transaction ends) and notes in a
// session variable (closedRecordsFound()) how many are closed; openRecordsRemovalUnlessClosed()
// then removes nothing, and closedRecordGuard(), a value of the insert, makes the insert fail
// with ClosedRecordGuardError, when one is. An order's writes sent together take one lock read
// for all of their keys (orderRecordsLock()), each key's finding in a variable of its own.
QString closedRecordLock(const OpenRecordKey& key, const QString& found);
QString closedRecordLock(const OpenRecordKey& key);
// The lock of every record of `keys` (one order's), the closed ones of keys[i] counted into
// found[i]; `keys` and `found` have the same length, at least 1.
QString orderRecordsLock(const QList<OpenRecordKey>& keys, const QStringList& found);
// Sent before BEGIN on a session at another level: the transaction's lock read then also locks
// the key's gap in the index, so that a closed record inserted meanwhile waits for its commit.
QString repeatableReadTransaction();
// The session variable a write's lock read sets: the number of closed records of its key.
// Without `member` the one of a write sent on its own; with it, the one of the member-th key
// (from 1) of an order's lock read.
QString closedRecordsFound();
QString closedRecordsFound(int member);
QString openRecordsRemovalUnlessClosed(const OpenRecordKey& key, const QString& found);
QString openRecordsRemovalUnlessClosed(const OpenRecordKey& key);
// A whole-number 0 while `found` is 0; otherwise a scalar subquery of two rows, which the
// server refuses whatever its sql_mode.
QString closedRecordGuard(const QString& found);
QString closedRecordGuard();
// What the server answers to an insert whose closedRecordGuard() refused it (or to any other
// scalar subquery of more than one row: a trigger's, say; closedRecordsFound() tells them apart).
inline constexpr int ClosedRecordGuardError = 1242;
// Reads `found` back.
QString closedRecordsFoundRead(const QString& found);
QString closedRecordsFoundRead();

// An order's writes are one transaction; each member's write after the first starts at this
// savepoint (one name: only the latest member's is ever rolled back to), so that a member whose
// insert fails keeps its earlier record while the members before it keep their new ones.
QString memberSavepoint();
QString memberSavepointRollback();
// What openRecordsRemovalUnlessClosed() would take, counted, read without a lock:
// ClosedRecordFound when a closed record of the key exists.
QString openRecordsCountUnlessClosed(const OpenRecordKey& key);
inline constexpr int ClosedRecordFound = -1;
