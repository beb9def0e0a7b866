// Reading connection.env and opening a connection with it.
#include "BenchConnection.h"

#include "support/ConnectionFile.h"

#include <QSqlError>

bool BenchConnection::read(const QString& path) {
    ErpConnection connection;
    if (!readConnectionFile(path, connection, m_error))
        return false;
    host = connection.host;
    port = connection.port;
    user = connection.user;
    password = connection.password;
    database = connection.database;
    return true;
}

bool BenchConnection::open(const QString& name, QSqlDatabase& db) {
    db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), name);
    db.setHostName(host);
    db.setPort(port);
    db.setUserName(user);
    db.setPassword(password);
    db.setDatabaseName(database);
    if (!db.open()) {
        m_error = QStringLiteral("cannot connect to %1:%2: %3").arg(host).arg(port).arg(db.lastError().text());
        return false;
    }
    return true;
}
