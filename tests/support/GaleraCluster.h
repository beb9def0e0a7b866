// A three-node Galera cluster on 127.0.0.1 that a CTest fixture starts (scripts/galera_db.sh):
// "galera", whose nodes name their client address (QUARVEL_TEST_GALERA_DIR), or "galera_auto",
// whose nodes keep wsrep_node_incoming_address at its default AUTO, as most clusters are set up
// (QUARVEL_TEST_GALERA_AUTO_DIR). Each node's connection, and the script's sub-commands that
// break a node and bring the cluster back, for tests of a run on a cluster.
#pragma once

#include "database/ConnectionSettings.h"

#include <QList>
#include <QString>
#include <QStringList>

class GaleraCluster {
public:
    static constexpr int NodeCount = 3;

    // How the nodes are reached by clients, as the cluster's members list them.
    enum class Addresses {
        Named, // each node's wsrep_node_incoming_address: wsrep_incoming_addresses lists them
        Auto,  // left at AUTO: wsrep_incoming_addresses reads AUTO,AUTO,AUTO
    };

    // Reads DIR/nodeN/connection.env for N = 1..3 of the cluster of that shape; throws nothing:
    // isReady() is false and error() says why when the fixture is not there.
    explicit GaleraCluster(Addresses addresses = Addresses::Named);

    bool isReady() const { return m_ready; }
    QString error() const { return m_error; }
    Addresses addresses() const { return m_addresses; }
    // Node `n`, 1 to NodeCount, logging in as the fixture's user (all privileges), database "erp".
    ConnectionSettings node(int n) const;

    // Each waits, within the script's bounds, until the cluster shows the change; false with
    // error() set (the script's own message) otherwise.
    // kill -9 of node `n`; the others have seen it go.
    bool killNode(int n);
    // Starts node `n` again, a new member of the cluster at the same address; it rejoins by
    // state transfer and is Synced.
    bool startNode(int n);
    // Cuts node `n` off the others while it runs: it loses the quorum, the others go on.
    bool isolateNode(int n);
    // Three Synced nodes again, whatever was done to them.
    bool restore();

private:
    bool control(const QStringList& arguments);

    Addresses m_addresses;
    bool m_ready = false;
    QString m_error;
    QString m_dir;
    QList<ConnectionSettings> m_nodes;
};
