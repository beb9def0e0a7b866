// The writes of a batch, sent together.
#include "run/writers/BatchedWriteSender.h"

#include "database/DatabaseSession.h"

#include <QSqlQuery>

namespace {
// Must run while the query stands on this statement's result, before nextResult() moves on. A
// select without rows leaves `first` invalid.
BatchedWriteResult::Statement outcomeOf(QSqlQuery& query) {
    BatchedWriteResult::Statement statement;
    if (query.isSelect()) {
        if (query.next())
            statement.first = query.value(0);
    } else {
        statement.affected = query.numRowsAffected();
    }
    return statement;
}
} // namespace

// Gives one result per group, in the order of `writes`. After a failure nothing more is sent, and
// groups not reached keep `sent` false.
QVector<BatchedWriteResult> sendBatchedStatements(DatabaseSession& session, const QList<BatchedStatements>& writes,
                                                  qsizetype byteLimit) {
    QVector<BatchedWriteResult> results(writes.size());
    QSqlQuery& query = session.writeQuery();
    int first = 0;
    while (first < writes.size()) {
        // The multi-statement: whole groups up to the limit, at least one.
        int end = first;
        qsizetype bytes = 0;
        QString text;
        // The 1 is the separating ';'. With a limit of 100, groups of 60 and 39 bytes go together
        // (60 + 1 + 39); a group over the limit goes alone.
        while (end < writes.size() && (end == first || bytes + 1 + writes[end].bytes <= byteLimit)) {
            if (end > first)
                text += QLatin1Char(';');
            text += writes[end].text;
            bytes += writes[end].bytes + (end > first ? 1 : 0);
            ++end;
        }

        QElapsedTimer sent;
        sent.start();
        query.finish();
        const bool ran = query.exec(text);
        int write = first;
        int statement = 0;
        bool stopped = false;
        // Pairs the answers with the groups by counting, so each group's `statements` must match
        // the results its text yields.
        for (bool firstResult = true;; firstResult = false) {
            BatchedWriteResult& result = results[write];
            result.sent = true;
            result.sentAt = sent;
            const bool answered = firstResult ? ran : query.nextResult();
            if (!answered) {
                // No further result without an error: the server ended early, and the write
                // it stopped at did not run.
                if (firstResult || query.lastError().isValid() || statement > 0) {
                    result.failedStatement = statement;
                    result.failure = query.lastError();
                } else {
                    result.sent = false;
                }
                stopped = true;
                break;
            }
            result.statements.append(outcomeOf(query));
            // With groups of 3 and 2 statements, the third answer moves on to the second group and
            // the fifth ends the loop.
            if (++statement == writes[write].statements) {
                statement = 0;
                if (++write == end)
                    break;
            }
        }
        query.finish();
        if (stopped)
            break;
        first = end;
    }
    return results;
}
