// A failed statement or transaction call as the DatabaseError the run throws.
#include "database/SqlFailure.h"

#include "database/ClusterFailureMessage.h"

#include <QSqlError>

DatabaseError databaseError(const QSqlError& error) {
    return databaseError(error, false);
}

DatabaseError databaseError(const QSqlError& error, bool clusterNode) {
    const QString text = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    // A cluster node without quorum refuses every statement in words that name no cause.
    return DatabaseError(clusterFailureMessage(error.nativeErrorCode().toInt(), text, clusterNode));
}
