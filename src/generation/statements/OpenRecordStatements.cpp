// The statements on a member's open records.
#include "statements/OpenRecordStatements.h"

namespace {
QString code(qint64 value) {
    return QString::number(value);
}

// The removal's table and condition, after its verb. The two conditions list their terms in
// different orders, blanks included, as the ERP's other programs do, so that the statements
// compare with theirs in the server's log. The kind is one of the generator's own constants,
// never outside input.
QString openRecords(const OpenRecordKey& key) {
    if (key.empresa())
        return QStringLiteral("comissao_clie  where empresa = ") + code(*key.empresa()) +
               QStringLiteral(" and movimento = ") + code(key.movimento()) + QStringLiteral(" and cliente = ") +
               code(key.cliente()) + QStringLiteral(" and tipo = \"") + key.tipo() +
               QStringLiteral("\" and status = \"A\" ");
    return QStringLiteral("comissao_clie  where movimento = ") + code(key.movimento()) +
           QStringLiteral(" and tipo = \"") + key.tipo() + QStringLiteral("\" and status = \"A\" ") +
           QStringLiteral(" and cliente = ") + code(key.cliente());
}

// Every record of a key, whatever its status: of one company (a level record's key) or of
// every company (a bonus's).
QString keyRecords(const OpenRecordKey& key) {
    const QString company =
        key.empresa() ? QStringLiteral("empresa = ") + code(*key.empresa()) + QStringLiteral(" and ") : QString();
    return QStringLiteral("comissao_clie where ") + company + QStringLiteral("movimento = ") + code(key.movimento()) +
           QStringLiteral(" and cliente = ") + code(key.cliente()) + QStringLiteral(" and tipo = \"") + key.tipo() +
           QLatin1Char('"');
}
} // namespace

QString openRecordsRemoval(const OpenRecordKey& key) {
    return QStringLiteral("delete from ") + openRecords(key);
}

QString openRecordsCount(const OpenRecordKey& key) {
    return QStringLiteral("select count(*) from ") + openRecords(key);
}

// The server's session variable that carries the lock's finding to the statements after it,
// in the same multi-statement: no round trip between the check and the write.
QString closedRecordsFound() {
    return QStringLiteral("@quarvel_fechados");
}

// A locking read sees the latest committed state and waits for a closing that holds one of
// the key's records, under REPEATABLE READ and READ COMMITTED alike; the status compares as
// the read-time check compares it. On a cluster, a closing committed on another node that
// this read missed conflicts with the transaction's own writes and is retried as a deadlock.
QString closedRecordLock(const OpenRecordKey& key) {
    return QStringLiteral("select coalesce(sum(status = \"F\"), 0) into ") + closedRecordsFound() +
           QStringLiteral(" from ") + keyRecords(key) + QStringLiteral(" for update");
}

QString repeatableReadTransaction() {
    return QStringLiteral("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ");
}

QString openRecordsRemovalUnlessClosed(const OpenRecordKey& key) {
    return openRecordsRemoval(key) + QStringLiteral(" and ") + closedRecordsFound() + QStringLiteral(" = 0");
}

// An insert of VALUES, unlike an INSERT ... SELECT, lets the ERP's BEFORE INSERT triggers fill
// the columns the program does not write, and takes no table-wide AUTO-INC lock; it cannot be
// made conditional, so the guard makes it fail instead. A closing during the run is rare: its
// member costs one more round trip, every other member none.
QString closedRecordGuard() {
    return QStringLiteral("(select 0 union all select 0 from dual where ") + closedRecordsFound() +
           QStringLiteral(" > 0)");
}

QString closedRecordsFoundRead() {
    return QStringLiteral("select ") + closedRecordsFound();
}

QString openRecordsCountUnlessClosed(const OpenRecordKey& key) {
    return QStringLiteral("select if(exists(select 1 from ") + keyRecords(key) +
           QStringLiteral(" and status = \"F\"), ") + code(ClosedRecordFound) + QStringLiteral(", count(*)) from ") +
           openRecords(key);
}
