// A cluster's members as a node tells them.
#include "database/ClusterMembership.h"

#include "database/CheckedQuery.h"
#include "database/ClusterNode.h"
#include "database/ConnectionLoss.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {
const int ErTableAccessDenied = 1142;
const int ErColumnAccessDenied = 1143;
const int ErNoSuchTable = 1146;

struct ViewStatus {
    QString incoming;
    QString uuid;
    int size = 0;
    QString viewId; // wsrep_cluster_conf_id: changes with every view the node installs
};

// Called twice by readClusterMembership, before and after the table is read, so that the two
// results can be compared. A variable the server does not report keeps its default, so a single
// server yields empty strings and size 0 rather than an error.
ViewStatus readViewStatus(QSqlQuery& query) {
    execChecked(query, QStringLiteral("SHOW GLOBAL STATUS WHERE Variable_name IN ('wsrep_incoming_addresses', "
                                      "'wsrep_gcomm_uuid', 'wsrep_cluster_size', 'wsrep_cluster_conf_id')"));
    ViewStatus status;
    while (query.next()) {
        const QString name = query.value(0).toString().toLower();
        const QString value = query.value(1).toString().trimmed();
        if (name == QLatin1String("wsrep_incoming_addresses"))
            status.incoming = value;
        else if (name == QLatin1String("wsrep_gcomm_uuid"))
            status.uuid = value;
        else if (name == QLatin1String("wsrep_cluster_size"))
            status.size = value.toInt();
        else if (name == QLatin1String("wsrep_cluster_conf_id"))
            status.viewId = value;
    }
    return status;
}

// A name inside a quoted account: the server's own quote doubled.
QString quotedAccountPart(const QString& part) {
    QString text = part;
    // Doubling keeps the quote inside the literal: o'neil becomes 'o''neil'.
    return u'\'' + text.replace(u'\'', QLatin1String("''")) + u'\'';
}
} // namespace

bool ClusterMembership::listsAddress(const QString& address) const {
    // The list keeps AUTO entries as they came, so a plain contains() would match AUTO on a
    // cluster where it identifies no node. The match is on the exact text, port included.
    return !address.isEmpty() && address.compare(QLatin1String("AUTO"), Qt::CaseInsensitive) != 0 &&
           addresses.contains(address);
}

bool ClusterMembership::addressesUnnamed() const {
    // An empty list passes the loop untouched and counts as unnamed.
    for (const QString& address : addresses) {
        if (address.compare(QLatin1String("AUTO"), Qt::CaseInsensitive) != 0)
            return false;
    }
    return true;
}

ClusterMembership readClusterMembership(QSqlDatabase& db) {
    ClusterMembership membership;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    const ViewStatus before = readViewStatus(query);
    // Skipping empty parts matters: an empty status would otherwise split into one empty entry,
    // and isCluster() would take a single server for a cluster.
    for (const QString& address : before.incoming.split(u',', Qt::SkipEmptyParts))
        membership.addresses << address.trimmed();
    membership.ownUuid = before.uuid;
    // Leaves before the wsrep variables below are selected, which a server without Galera rejects
    // as unknown. `members` stays at its default, Missing.
    if (!membership.isCluster())
        return membership;
    membership.ownAddress = ownMemberAddress(db, membership.addresses);
    membership.ownName = selectValue(query, QStringLiteral("SELECT @@GLOBAL.wsrep_node_name")).toString();

    // A refused read is an answer here, not a failure: the error number picks the state, and the
    // addresses and own names gathered above are still returned. Only a lost connection is thrown.
    if (!tryExec(query, QStringLiteral("SELECT node_uuid FROM ") + clusterMembersTable())) {
        const QSqlError error = query.lastError();
        if (isConnectionLoss(error))
            throw statementFailure(query);
        const int code = error.nativeErrorCode().toInt();
        if (code == ErTableAccessDenied || code == ErColumnAccessDenied)
            membership.members = ClusterMembership::Members::NotAllowed;
        else if (code == ErNoSuchTable)
            membership.members = ClusterMembership::Members::Missing;
        else
            membership.members = ClusterMembership::Members::NotCurrent;
        return membership;
    }
    QStringList uuids;
    while (query.next())
        uuids << query.value(0).toString().trimmed();
    query.finish();
    // The node writes the table when it installs a view, a moment after the view itself, and a
    // node cut off from the others keeps its last Primary Component's members there: a list
    // that is not the node's view of this moment says nothing of who is a member now.
    const ViewStatus after = readViewStatus(query);
    // The view id catches a view installed between the two status reads; the count catches a table
    // that lags within one view, such as 2 rows for a size of 3. Size 0 is tested apart because an
    // empty table would match it and pass as Read with no members.
    if (after.viewId != before.viewId || uuids.size() != before.size || before.size == 0) {
        membership.members = ClusterMembership::Members::NotCurrent;
        return membership;
    }
    membership.members = ClusterMembership::Members::Read;
    membership.memberUuids = uuids;
    return membership;
}

QString clusterMembersTable() {
    return QStringLiteral("mysql.wsrep_cluster_members");
}

QString clusterMembersGrant(QSqlDatabase& db) {
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // user@host, the host never holding an "@".
    const QString account = selectValue(query, QStringLiteral("SELECT CURRENT_USER()")).toString();
    // Splitting at the last "@" keeps one inside the user name: a@b@% gives user a@b and host %.
    const qsizetype at = account.lastIndexOf(u'@');
    const QString user = at < 0 ? account : account.left(at);
    const QString host = at < 0 ? QStringLiteral("%") : account.mid(at + 1);
    // One arg() call with three values fills the places in a single pass, so a "%" in the host or
    // a "%1" in the user name is not taken for a placeholder.
    return QStringLiteral("GRANT SELECT ON %1 TO %2@%3;")
        .arg(clusterMembersTable(), quotedAccountPart(user), quotedAccountPart(host));
}
