// A cluster node's refusals in words the operator can act on: what happened, what to do,
// then the server's own text. A Galera node that has lost its cluster's quorum refuses every
// statement with "WSREP has not yet prepared node for application use" (1047), or, halfway
// through a transaction, with a replication error that names the Primary Component; a node
// that stops or leaves ends the run's connection; a transaction that another node's commit
// beat at certification fails as a deadlock (1213). None of these says what to do.
#pragma once

#include <QString>

// Whether the server refused as a node without quorum.
bool isNodeWithoutQuorum(int serverError, const QString& serverText);
// The server's text, led by what it means when the node has lost its cluster; any other
// text as it is. `clusterNode`: the connection is to a cluster node, where a connection lost
// is the node gone and a deadlock that outlived its retries is a certification failure.
QString clusterFailureMessage(int serverError, const QString& serverText, bool clusterNode = false);
