// The errors that say the connection is gone.
#include "database/ConnectionLoss.h"

#include <QSqlError>

bool isConnectionLoss(const QSqlError& error) {
    return isConnectionLossError(error.nativeErrorCode().toInt());
}

bool isConnectionLossError(int serverError) {
    switch (serverError) {
    case 1927: // ER_CONNECTION_KILLED (MariaDB): the session was killed
    case 2006: // CR_SERVER_GONE_ERROR: the server closed the connection
    case 2013: // CR_SERVER_LOST: lost during a statement
    case 2055: // CR_SERVER_LOST_EXTENDED
    case 4031: // ER_CLIENT_INTERACTION_TIMEOUT (MySQL 8): closed after wait_timeout
        return true;
    default:
        return false;
    }
}

bool isLostWhileWaiting(const QSqlError& error) {
    switch (error.nativeErrorCode().toInt()) {
    case 2013: // CR_SERVER_LOST
    case 2055: // CR_SERVER_LOST_EXTENDED
        return true;
    default:
        return false;
    }
}
