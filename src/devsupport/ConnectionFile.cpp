// Reading connection.env.
#include "devsupport/ConnectionFile.h"

#include <QFile>

// Parses connection.env line by line into a key-to-text map, from which readConnectionFile
// overlays the five connection fields and then checks that host and port are usable.
bool readConnectionValues(const QString& path, QMap<QString, QString>& values, QString& error) {
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return false;
    }
    // Cleared only once the file is open, so a failed open leaves the caller's map untouched.
    values.clear();
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        const qsizetype eq = line.indexOf('=');
        // Splits at the first '=', so A=b=c gives A the value b=c; lines without '=' (-1) or
        // without a key (0) are skipped, and a repeated key keeps its last value.
        if (eq > 0)
            values.insert(line.left(eq), line.mid(eq + 1));
    }
    return true;
}

bool readConnectionFile(const QString& path, ConnectionSettings& connection, QString& error) {
    QMap<QString, QString> values;
    if (!readConnectionValues(path, values, error))
        return false;
    // A key the file leaves out keeps what `connection` held.
    connection.host = values.value(QStringLiteral("QUARVEL_DB_HOST"), connection.host);
    // Text that is not a number becomes 0, which the check below rejects.
    connection.port = values.value(QStringLiteral("QUARVEL_DB_PORT"), QString::number(connection.port)).toInt();
    connection.user = values.value(QStringLiteral("QUARVEL_DB_USER"), connection.user);
    connection.password = values.value(QStringLiteral("QUARVEL_DB_PASSWORD"), connection.password);
    connection.database = values.value(QStringLiteral("QUARVEL_DB_NAME"), connection.database);
    // By now `connection` already holds the file's values, even when this returns false.
    if (connection.host.isEmpty() || connection.port <= 0) {
        error = QStringLiteral("%1 names no host and port").arg(path);
        return false;
    }
    return true;
}
