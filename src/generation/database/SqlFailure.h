// A failed statement or transaction call as the DatabaseError the run throws.
#pragma once

#include "core/Errors.h"

class QSqlError;

// The server's own message, or the driver's text when the server gave none; a cluster
// node that lost its cluster says so first (clusterFailureMessage).
DatabaseError databaseError(const QSqlError& error);
// The same for a statement on a cluster node (`clusterNode`), where a lost connection and a
// deadlock that outlived its retries are the cluster's failures too.
DatabaseError databaseError(const QSqlError& error, bool clusterNode);
