// A failed statement or transaction call as the DatabaseError the run throws.
#pragma once

#include "Errors.h"

class QSqlError;

// The server's own message, or the driver's text when the server gave none; a cluster
// node that lost its cluster says so first (clusterFailureMessage).
DatabaseError databaseError(const QSqlError& error);
