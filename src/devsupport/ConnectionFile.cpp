// Reading connection.env.
#include "ConnectionFile.h"

#include <QFile>

bool readConnectionFile(const QString& path, ConnectionSettings& connection, QString& error) {
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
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
            connection.host = value;
        else if (key == QLatin1String("QUARVEL_DB_PORT"))
            connection.port = value.toInt();
        else if (key == QLatin1String("QUARVEL_DB_USER"))
            connection.user = value;
        else if (key == QLatin1String("QUARVEL_DB_PASSWORD"))
            connection.password = value;
        else if (key == QLatin1String("QUARVEL_DB_NAME"))
            connection.database = value;
    }
    if (connection.host.isEmpty() || connection.port <= 0) {
        error = QStringLiteral("%1 names no host and port").arg(path);
        return false;
    }
    return true;
}
