// A failed statement or transaction call as the DatabaseError the run throws.
#include "SqlFailure.h"

#include <QSqlError>

DatabaseError databaseError(const QSqlError& error) {
    return DatabaseError(error.databaseText().isEmpty() ? error.text() : error.databaseText());
}
