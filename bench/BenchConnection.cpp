// Reading connection.env and opening a connection with it.
#include "BenchConnection.h"

#include "database/MysqlConnection.h"
#include "devsupport/ConnectionFile.h"

#include <QSqlError>

// Loads the inherited settings from a file, then opens a database handle with them, so read comes
// before open; both report failure through m_error.
bool BenchConnection::read(const QString& path) {
    return readConnectionFile(path, *this, m_error);
}

bool BenchConnection::open(const QString& name, QSqlDatabase& db) {
    db = addMysqlConnection(name, *this);
    if (!db.open()) {
        m_error = QStringLiteral("cannot connect to %1:%2: %3").arg(host).arg(port).arg(db.lastError().text());
        return false;
    }
    return true;
}
