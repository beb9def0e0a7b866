// Who the members of a Galera cluster are, as one of its nodes tells it, and how that node is
// named among them: by the address clients reach it at, where the cluster lists one, and by
// the UUID the cluster gives the node each time it starts. A cluster set up with the
// documented minimum leaves every node's incoming address at AUTO, so that its members list no
// address at all (wsrep_incoming_addresses reads "AUTO,AUTO,AUTO"); the UUIDs are there on
// every cluster, and tell a node restarted at the same address from the one it was.
#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

struct ClusterMembership {
    // How far the members' UUIDs are known.
    enum class Members {
        Read,       // mysql.wsrep_cluster_members, as current as the node's view
        NotAllowed, // the user may not read that table (a grant of SELECT on it is missing)
        NotCurrent, // the table lags the node's view, or the node is outside the Primary Component
        Missing,    // the server keeps no such table (a provider before Galera 4)
    };

    QStringList addresses; // wsrep_incoming_addresses, each entry as listed ("AUTO" too); empty: no cluster
    QString ownAddress;    // this node's entry among them; empty: the list does not name it
    QString ownUuid;       // wsrep_gcomm_uuid; empty where the server has none
    QString ownName;       // wsrep_node_name
    Members members = Members::Missing;
    QStringList memberUuids; // with Members::Read: the Primary Component's members

    // A cluster node: the server lists members or has a member's UUID.
    bool isCluster() const { return !addresses.isEmpty() || !ownUuid.isEmpty(); }
    // Whether `address`, the entry a node was known by, is a client address the members list
    // now; never for an empty entry or AUTO.
    bool listsAddress(const QString& address) const;
    // Whether the members list no address at all, only AUTO (or nothing).
    bool addressesUnnamed() const;
};

// Reads the membership as the node `db` reaches sees it, from what any user may read (the
// server's status and variables) and from mysql.wsrep_cluster_members, where the user may.
// The caller decides what the session's reads wait for. Throws DatabaseError when the
// connection is gone or the status cannot be read.
ClusterMembership readClusterMembership(QSqlDatabase& db);

// The table of the members, as the grant that lets a user read it names it.
QString clusterMembersTable();

// The statement that lets the session's own user (CURRENT_USER(), as the server reports it:
// the account it was let in as) read the members: "GRANT SELECT ON mysql.wsrep_cluster_members
// TO 'quarvel'@'%';". Throws DatabaseError.
QString clusterMembersGrant(QSqlDatabase& db);
