// A cluster node's state as the set-up check reports it: how many nodes the cluster has,
// whether this one is Synced and in the Primary component, and whether the session's reads
// wait for the cluster's latest commits (wsrep_sync_wait).
#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

struct ClusterStatus {
    bool clusterNode = false; // wsrep_on: the server replicates as a Galera node
    int clusterSize = 0;      // wsrep_cluster_size
    QString localState;       // wsrep_local_state_comment: "Synced" when the node serves current data
    QString component;        // wsrep_cluster_status: "Primary" while the node is in the quorum
    int syncWait = -1;        // the session's wsrep_sync_wait; -1 where the server has none

    bool isSynced() const { return localState == QLatin1String("Synced"); }
    bool isPrimary() const { return component == QLatin1String("Primary"); }
    // What the operator must see before a run, in Portuguese; none on a healthy node or a
    // single server.
    QStringList warnings() const;
};

// Reads the status over `db`; the statements work on a node without quorum too, and on
// servers that know nothing of clusters. Throws DatabaseError.
ClusterStatus readClusterStatus(QSqlDatabase& db);
