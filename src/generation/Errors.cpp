// Failures of the program.
#include "Errors.h"

#include <QSqlError>

DatabaseError DatabaseError::from(const QSqlError& error) {
    // The server's own words win; without them, text() still carries the driver's.
    return DatabaseError(error.databaseText().isEmpty() ? error.text() : error.databaseText());
}
