// The one place where a QMYSQL connection takes its server and login.
#include "MysqlConnection.h"

void applyConnectionSettings(QSqlDatabase& db, const ConnectionSettings& settings) {
    db.setHostName(settings.host);
    db.setPort(settings.port);
    db.setDatabaseName(settings.database);
    db.setUserName(settings.user);
    db.setPassword(settings.password);
}

QSqlDatabase addMysqlConnection(const QString& name, const ConnectionSettings& settings) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), name);
    applyConnectionSettings(db, settings);
    return db;
}
