// Waits on the server's process list for the test's database.
#include "ServerSessions.h"

#include <QtTest>

// Polls the process list through the test's own connection until a count meets the condition or
// the deadline passes, and returns whether it was met. QTest::qWaitFor keeps handling Qt events
// between polls, so timers and queued calls in the test go on.
bool waitsForTableLock(ErpTestDatabase& db) {
    const QString waiting =
        QStringLiteral("select count(*) from information_schema.processlist where db = '%1' and state like "
                       "'Waiting for table%'")
            .arg(db.connection().database);
    // An empty result turns into 0 here, so the wait goes on.
    return QTest::qWaitFor([&] { return db.rows(waiting).value(0).toInt() > 0; }, 120000);
}

bool serverIsIdle(ErpTestDatabase& db) {
    // The polling query is itself a running Query on this database; without excluding its own id
    // the count would not reach 0.
    const QString busy = QStringLiteral("select count(*) from information_schema.processlist where db = '%1' and "
                                        "command = 'Query' and id <> connection_id()")
                             .arg(db.connection().database);
    // Compared as text, because an empty result converted to a number would pass for idle.
    return QTest::qWaitFor([&] { return db.rows(busy).value(0) == QLatin1String("0"); }, 60000);
}
