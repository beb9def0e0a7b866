// The writes of a batch of orders: each member's write as statements, an order's writes as the
// statements sent together for it, what the server answered to each, and what each member's
// write came to once its order's statements were settled. The writers (RunRecordWriter)
// build them and finish every member exactly as they finish a write sent on its own.
#pragma once

#include "rules/CommissionRecord.h"
#include "rules/OpenRecordRemoval.h"

#include <QElapsedTimer>
#include <QList>
#include <QSqlError>
#include <QStringList>
#include <QStringView>
#include <QVariant>
#include <QVector>
#include <exception>

// The length of `text` in UTF-8, as the driver sends it, counted without converting it.
inline qsizetype utf8Bytes(QStringView text) {
    qsizetype bytes = 0;
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        // Each half of a surrogate pair counts 2: the pair is one 4-byte character.
        bytes += unit < 0x80 ? 1 : (unit < 0x800 || c.isSurrogate()) ? 2 : 3;
    }
    return bytes;
}

// One member's write: its own statements, without those of the transaction around it.
struct BatchedWrite {
    BatchedWrite(const OpenRecordRemoval& removal, const CommissionRecord& record) : removal(removal), record(record) {}

    OpenRecordRemoval removal;
    CommissionRecord record;
    QStringList statements;
    std::exception_ptr unwritable; // the record cannot be written: nothing of the batch after it
    int lockStatement = -1;        // the places among `statements` of the key's lock read (-1: none,
    int removalStatement = -1;     // the order's lock read covers it), of the removal
    int insertStatement = -1;      // and of the insert (-1: none)
    QString closedFound;           // the session variable its removal and insert read
};

// What a statement sent among others is to its writer.
struct StatementPlace {
    enum class Role {
        TransactionStart, // the isolation level, BEGIN
        OrderLock,        // the lock read of every key of an order
        Savepoint,        // before a member's write
        MemberLock,       // a member's own lock read
        Removal,          // a member's removal (in a preview, its count)
        Insert,           // a member's insert
        Undo,             // the rollback of a member whose record cannot be written
        Commit,
    };
    Role role = Role::TransactionStart;
    int member = -1; // the member's place among the writes, -1 for the transaction's own
};

// Statements sent together: the whole of an order's writes, or part of them.
struct BatchedStatements {
    QString text; // separated by ';'
    int statements = 0;
    qsizetype bytes = 0; // the text's length as sent
    QVector<StatementPlace> places;

    void append(const QString& statement, StatementPlace::Role role, int member = -1);
};

inline void BatchedStatements::append(const QString& statement, StatementPlace::Role role, int member) {
    if (statements > 0) {
        text += QLatin1Char(';');
        ++bytes;
    }
    text += statement;
    bytes += utf8Bytes(statement);
    ++statements;
    places.append({role, member});
}

// An order's writes as the batch sends them.
struct BatchedOrder {
    QList<BatchedWrite> writes;
    BatchedStatements sent;
};

struct BatchedWriteResult {
    struct Statement {
        int affected = -1; // rows changed; -1 for a select
        QVariant first;    // a select's first column of its first row
    };
    bool sent = false;        // false: the batch stopped before these statements
    int failedStatement = -1; // the statement that failed, in their order; -1 when none did
    QSqlError failure;
    QVector<Statement> statements; // of those that ran
    QElapsedTimer sentAt;          // when the multi-statement holding them was sent
};

// What one member's write came to.
struct WriteOutcome {
    enum class Kind {
        NotRun,          // not sent, or given up with its order's lock read: to be written on its own
        Written,         // its record is in, in place of `replaced` open records
        ClosedDuringRun, // a record of its key was closed when its transaction ran
        RemovalFailed,   // its removal (or lock read) failed: `failure`
        Failed,          // its insert failed, or its record cannot be written: `failure`
    };
    Kind kind = Kind::NotRun;
    int replaced = 0;
    std::exception_ptr failure;
};
