// The three-node Galera cluster on 127.0.0.1 that the "galera" CTest fixture starts
// (scripts/galera_db.sh, QUARVEL_TEST_GALERA_DIR): each node's connection, and the script's
// sub-commands that break a node and bring the cluster back, for tests of a run on a cluster.
#pragma once

#include "database/ConnectionSettings.h"

#include <QList>
#include <QString>
#include <QStringList>

class GaleraCluster {
public:
    static constexpr int NodeCount = 3;

    // Reads DIR/nodeN/connection.env for N = 1..3; throws nothing: isReady() is false and
    // error() says why when the fixture is not there.
    GaleraCluster();

    bool isReady() const { return m_ready; }
    QString error() const { return m_error; }
    // Node `n`, 1 to NodeCount, logging in as the fixture's user (all privileges), database "erp".
    ConnectionSettings node(int n) const;

    // Each waits, within the script's bounds, until the cluster shows the change; false with
    // error() set (the script's own message) otherwise.
    // kill -9 of node `n`; the others have seen it go.
    bool killNode(int n);
    // Starts node `n` again; it rejoins by state transfer and is Synced.
    bool startNode(int n);
    // Cuts node `n` off the others while it runs: it loses the quorum, the others go on.
    bool isolateNode(int n);
    // Three Synced nodes again, whatever was done to them.
    bool restore();

private:
    bool control(const QStringList& arguments);

    bool m_ready = false;
    QString m_error;
    QString m_dir;
    QList<ConnectionSettings> m_nodes;
};
