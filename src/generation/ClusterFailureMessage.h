// A cluster node's refusal in words the operator can act on. A Galera node that has lost its
// cluster's quorum refuses every statement with "WSREP has not yet prepared node for
// application use" (1047), which says nothing to an operator.
#pragma once

#include <QString>

// Whether the server refused as a node without quorum.
bool isNodeWithoutQuorum(int serverError, const QString& serverText);
// The server's text, led by what it means when the node has lost its cluster; any other
// text as it is.
QString clusterFailureMessage(int serverError, const QString& serverText);
