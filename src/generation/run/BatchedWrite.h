// A write of a batch of orders: the statements one replace sends among the batch's, and what
// the server answered to each. The writers (RecordWriter) build the one and finish the other
// exactly as they finish a replace sent on its own.
#pragma once

#include "rules/CommissionRecord.h"
#include "rules/OpenRecordRemoval.h"

#include <QElapsedTimer>
#include <QSqlError>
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

struct BatchedWrite {
    OpenRecordRemoval removal;
    CommissionRecord record;
    QString text; // its statements, separated by ';'
    int statements = 0;
    qsizetype bytes = 0;           // the text's length as sent
    std::exception_ptr unwritable; // the record cannot be written: nothing is sent after this write
    int lockStatement = -1;        // the place of the lock read of the key; -1: none
    int removalStatement = -1;     // the removal's place among the statements; -1: none
    int insertStatement = -1;      // the insert's place; -1: none
};

struct BatchedWriteResult {
    struct Statement {
        int affected = -1; // rows changed; -1 for a select
        QVariant first;    // a select's first column of its first row
    };
    bool sent = false;        // false: the batch stopped before this write
    int failedStatement = -1; // the statement that failed, in the write's order; -1 when none did
    QSqlError failure;
    QVector<Statement> statements; // of those that ran
    QElapsedTimer sentAt;          // when the multi-statement holding it was sent
};
