// Whether the server a connection reaches is a node of a Galera cluster, and what a run's
// session asks of such a node. The server is asked, never the settings: the same ERP.INI may
// point at a single server one year and at a cluster's node the next.
#pragma once

#include <QSqlDatabase>
#include <QStringList>

// The node's own wsrep_on (not the session's): ON while the server replicates as a cluster
// member. A server that knows nothing of clusters has no such variable. Throws DatabaseError.
bool isClusterNode(QSqlDatabase& db);

// The statement that sets the session's wsrep_sync_wait, what its statements wait for on the
// cluster, to `value`: a number, or an expression the server computes.
QString syncWaitStatement(const QString& value);

// The statement that makes every read of the session wait until the node has applied what
// the cluster committed before it (causal reads): an order closed or a commission record
// closed a moment earlier on another node is seen.
QString causalReadsStatement();

// Whether a session whose wsrep_sync_wait is `syncWait` reads causally.
bool readsAreCausal(int syncWait);

// On a cluster node, asks for causal reads on the session of `db`; on a single server, where
// every read already sees the latest commit, nothing. Throws DatabaseError.
void askForCausalReads(QSqlDatabase& db);

// This node's own entry among `members`, the addresses at which clients reach the members of
// the node's Primary Component (wsrep_incoming_addresses, as ClusterMembership reads them): its
// wsrep_node_incoming_address, or where that is AUTO the host of its wsrep_node_address with the
// server's port. Empty when neither is in the list: the node cannot be named then. Throws
// DatabaseError.
QString ownMemberAddress(QSqlDatabase& db, const QStringList& members);
