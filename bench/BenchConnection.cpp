// Reading connection.env and opening a connection with it.
#include "BenchConnection.h"

#include <QFile>
#include <QSqlError>

bool BenchConnection::read(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        m_error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return false;
    }
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        const qsizetype eq = line.indexOf('=');
        if (eq < 0)
            continue;
        const QString key = line.left(eq);
        const QString value = line.mid(eq + 1);
        if (key == QLatin1String("QUARVEL_DB_HOST"))
            host = value;
        else if (key == QLatin1String("QUARVEL_DB_PORT"))
            port = value.toInt();
        else if (key == QLatin1String("QUARVEL_DB_USER"))
            user = value;
        else if (key == QLatin1String("QUARVEL_DB_PASSWORD"))
            password = value;
        else if (key == QLatin1String("QUARVEL_DB_NAME"))
            database = value;
    }
    if (host.isEmpty() || port <= 0) {
        m_error = QStringLiteral("%1 names no host and port").arg(path);
        return false;
    }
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
