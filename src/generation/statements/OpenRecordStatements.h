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

// Inside the member's transaction: closedRecordLock() locks every record of the key (open ones
// too, so that a closing cannot start on them until the transaction ends) and notes in
// closedRecordsFound() whether one is closed; openRecordsRemovalUnlessClosed() then removes
// nothing, and closedRecordGuard(), a value of the insert, makes the insert fail with
// ClosedRecordGuardError, when one is.
QString closedRecordLock(const OpenRecordKey& key);
// Sent before BEGIN on a session at another level: the transaction's lock read then also locks
// the key's gap in the index, so that a closed record inserted meanwhile waits for its commit.
QString repeatableReadTransaction();
// The session variable that closedRecordLock() sets: the number of closed records it found.
QString closedRecordsFound();
QString openRecordsRemovalUnlessClosed(const OpenRecordKey& key);
// A whole-number 0 while closedRecordsFound() is 0; otherwise a scalar subquery of two rows,
// which the server refuses whatever its sql_mode.
QString closedRecordGuard();
// What the server answers to an insert whose closedRecordGuard() refused it (or to any other
// scalar subquery of more than one row: a trigger's, say; closedRecordsFound() tells them apart).
inline constexpr int ClosedRecordGuardError = 1242;
// Reads closedRecordsFound() back.
QString closedRecordsFoundRead();
// What openRecordsRemovalUnlessClosed() would take, counted, read without a lock:
// ClosedRecordFound when a closed record of the key exists.
QString openRecordsCountUnlessClosed(const OpenRecordKey& key);
inline constexpr int ClosedRecordFound = -1;
