// A cluster node told apart from a single server, and its causal reads.
#include "database/ClusterNode.h"

#include "database/CheckedQuery.h"

#include <QSqlQuery>
#include <QVariant>

bool isClusterNode(QSqlDatabase& db) {
    QSqlQuery query(db);
    query.setForwardOnly(true);
    execChecked(query, QStringLiteral("SHOW GLOBAL VARIABLES LIKE 'wsrep_on'"));
    // A server without the variable returns no row, so next() is false and value(1) is not read.
    return query.next() && query.value(1).toString().compare(QLatin1String("ON"), Qt::CaseInsensitive) == 0;
}

namespace {
// The bit of wsrep_sync_wait for reads (SELECT, SHOW, BEGIN); the writes are certified
// against the cluster anyway.
constexpr int CausalReads = 1;
} // namespace

QString syncWaitStatement(const QString& value) {
    // `value` goes in unquoted, so that an expression is computed by the server; it must already
    // be valid SQL.
    return QStringLiteral("SET SESSION wsrep_sync_wait = ") + value;
}

QString causalReadsStatement() {
    return syncWaitStatement(QString::number(CausalReads));
}

bool readsAreCausal(int syncWait) {
    // The setting is a bit mask: 3 includes reads, 6 does not. The sign is tested first because
    // -1, used where the server has no such variable, has every bit set.
    return syncWait > 0 && (syncWait & CausalReads);
}

void askForCausalReads(QSqlDatabase& db) {
    // Asked first because a server without wsrep_sync_wait would fail the SET.
    if (!isClusterNode(db))
        return;
    QSqlQuery query(db);
    execChecked(query, causalReadsStatement());
}

namespace {
// The host part of "host:port", "host" or "[v6]:port".
QString hostOf(const QString& address) {
    // The brackets stay, so a port can be appended again: "[::1]:4567" gives "[::1]".
    if (address.startsWith(u'['))
        return address.left(address.indexOf(u']') + 1);
    const qsizetype colon = address.indexOf(u':');
    return colon < 0 ? address : address.left(colon);
}
} // namespace

QString ownMemberAddress(QSqlDatabase& db, const QStringList& members) {
    if (members.isEmpty())
        return {};
    QSqlQuery query(db);
    query.setForwardOnly(true);
    execChecked(query, QStringLiteral("SELECT @@GLOBAL.wsrep_node_incoming_address, @@GLOBAL.wsrep_node_address, "
                                      "@@GLOBAL.port"));
    if (!query.next())
        return {};
    const QString incoming = query.value(0).toString().trimmed();
    const QString nodeAddress = query.value(1).toString().trimmed();
    const QString port = query.value(2).toString();
    QStringList candidates;
    if (!incoming.isEmpty() && incoming.compare(QLatin1String("AUTO"), Qt::CaseInsensitive) != 0)
        candidates << incoming << hostOf(incoming) + u':' + port;
    if (!nodeAddress.isEmpty())
        candidates << hostOf(nodeAddress) + u':' + port;
    for (const QString& candidate : candidates) {
        // The first match wins, so the incoming address takes precedence. The comparison is
        // textual: a host name does not match its IP address.
        if (members.contains(candidate))
            return candidate;
    }
    return {};
}
