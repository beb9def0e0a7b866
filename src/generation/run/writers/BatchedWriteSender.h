// Sends groups of statements (a batch's orders' writes) in their order as multi-statements on
// the session's write query, each at most a given number of bytes (a group is never split
// across two), and reads every result back, each statement's own. The server runs a
// multi-statement's statements in order and stops at the first that fails: nothing after a
// failure is sent, and the groups it never reached come back unsent.
#pragma once

#include "run/writers/BatchedWrite.h"

#include <QList>
#include <QVector>

class DatabaseSession;

QVector<BatchedWriteResult> sendBatchedStatements(DatabaseSession& session, const QList<BatchedStatements>& groups,
                                                  qsizetype byteLimit);
