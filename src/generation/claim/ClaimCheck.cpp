// A claim whose connection is gone, as the run tells it.
#include "claim/ClaimCheck.h"

#include <QSqlError>

ClaimCheck connectionLostCheck(const QSqlError& error) {
    ClaimCheck check;
    check.state = ClaimCheck::State::ConnectionLost;
    check.serverError = error.nativeErrorCode().toInt();
    check.serverText = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    return check;
}
