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
QString keyCondition(const OpenRecordKey& key) {
    const QString company =
        key.empresa() ? QStringLiteral("empresa = ") + code(*key.empresa()) + QStringLiteral(" and ") : QString();
    return company + QStringLiteral("movimento = ") + code(key.movimento()) + QStringLiteral(" and cliente = ") +
           code(key.cliente()) + QStringLiteral(" and tipo = \"") + key.tipo() + QLatin1Char('"');
}

QString keyRecords(const OpenRecordKey& key) {
    return QStringLiteral("comissao_clie where ") + keyCondition(key);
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

QString closedRecordsFound(int member) {
    return closedRecordsFound() + QLatin1Char('_') + QString::number(member);
}

// A locking read sees the latest committed state and waits for a closing that holds one of
// the key's records, under REPEATABLE READ and READ COMMITTED alike; the status compares as
// the read-time check compares it. On a cluster, a closing committed on another node that
// this read missed conflicts with the transaction's own writes and is retried as a deadlock.
QString closedRecordLock(const OpenRecordKey& key, const QString& found) {
    return QStringLiteral("select coalesce(sum(status = \"F\"), 0) into ") + found + QStringLiteral(" from ") +
           keyRecords(key) + QStringLiteral(" for update");
}

QString closedRecordLock(const OpenRecordKey& key) {
    return closedRecordLock(key, closedRecordsFound());
}

// One read instead of one per key: the server's cost of a read is mostly its own, not its
// rows'. It locks what the reads of each key would lock (the keys' records and, at REPEATABLE
// READ, their gaps), all of them before the order's first write.
QString orderRecordsLock(const QList<OpenRecordKey>& keys, const QStringList& found) {
    Q_ASSERT(!keys.isEmpty() && keys.size() == found.size());
    QStringList counts;
    QStringList conditions;
    for (const OpenRecordKey& key : keys) {
        const QString condition = keyCondition(key);
        counts << QStringLiteral("coalesce(sum(status = \"F\" and ") + condition + QStringLiteral("), 0)");
        conditions << QLatin1Char('(') + condition + QLatin1Char(')');
    }
    return QStringLiteral("select ") + counts.join(QStringLiteral(", ")) + QStringLiteral(" into ") +
           found.join(QStringLiteral(", ")) + QStringLiteral(" from comissao_clie where ") +
           conditions.join(QStringLiteral(" or ")) + QStringLiteral(" for update");
}

QString repeatableReadTransaction() {
    return QStringLiteral("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ");
}

QString openRecordsRemovalUnlessClosed(const OpenRecordKey& key, const QString& found) {
    return openRecordsRemoval(key) + QStringLiteral(" and ") + found + QStringLiteral(" = 0");
}

QString openRecordsRemovalUnlessClosed(const OpenRecordKey& key) {
    return openRecordsRemovalUnlessClosed(key, closedRecordsFound());
}

// An insert of VALUES, unlike an INSERT ... SELECT, lets the ERP's BEFORE INSERT triggers fill
// the columns the program does not write, and takes no table-wide AUTO-INC lock; it cannot be
// made conditional, so the guard makes it fail instead. A closing during the run is rare: its
// member costs one more round trip, every other member none.
QString closedRecordGuard(const QString& found) {
    return QStringLiteral("(select 0 union all select 0 from dual where ") + found + QStringLiteral(" > 0)");
}

QString closedRecordGuard() {
    return closedRecordGuard(closedRecordsFound());
}

QString closedRecordsFoundRead(const QString& found) {
    return QStringLiteral("select ") + found;
}

QString closedRecordsFoundRead() {
    return closedRecordsFoundRead(closedRecordsFound());
}

QString memberSavepoint() {
    return QStringLiteral("SAVEPOINT quarvel_membro");
}

QString memberSavepointRollback() {
    return QStringLiteral("ROLLBACK TO SAVEPOINT quarvel_membro");
}

QString openRecordsCountUnlessClosed(const OpenRecordKey& key) {
    return QStringLiteral("select if(exists(select 1 from ") + keyRecords(key) +
           QStringLiteral(" and status = \"F\"), ") + code(ClosedRecordFound) + QStringLiteral(", count(*)) from ") +
           openRecords(key);
}
