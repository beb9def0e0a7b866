// What the client library under the QMYSQL driver tells of a session.
#include "database/ClientLibrary.h"

#include <QSqlDriver>
#include <QVariant>

#include <mysql.h>

namespace {
// MYSQL_CLIENT_AUTHENTICATION_PLUGIN of <mysql/client_plugin.h>, a fixed number of the
// library's plugin interface. That header cannot be included: Debian's libmariadb-dev ships
// it without the ma_compress.h it includes.
constexpr int AuthenticationPluginType = 2;

// The driver hands out its MYSQL* in a QVariant named by the C type: "st_mysql*" with the
// MariaDB headers (MYSQL is a typedef of struct st_mysql), "MYSQL*" with others. Anything
// else (another driver, a closed connection) has no handle to ask.
MYSQL* clientHandle(const QSqlDatabase& db) {
    if (!db.isOpen() || db.driver() == nullptr)
        return nullptr;
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() ||
        (qstrcmp(handle.typeName(), "st_mysql*") != 0 && qstrcmp(handle.typeName(), "MYSQL*") != 0))
        return nullptr;
    return *static_cast<MYSQL* const*>(handle.constData());
}
} // namespace

bool sessionIsEncrypted(const QSqlDatabase& db) {
    return !sessionTlsVersion(db).isEmpty() || !sessionTlsCipher(db).isEmpty();
}

QString sessionTlsVersion(const QSqlDatabase& db) {
    MYSQL* mysql = clientHandle(db);
    const char* version = nullptr;
    // MariaDB Connector/C's own question; it fails (and leaves `version` null) without TLS.
    if (mysql == nullptr || mariadb_get_infov(mysql, MARIADB_CONNECTION_TLS_VERSION, &version) != 0)
        return QString();
    return version == nullptr ? QString() : QString::fromLatin1(version);
}

QString sessionTlsCipher(const QSqlDatabase& db) {
    MYSQL* mysql = clientHandle(db);
    if (mysql == nullptr)
        return QString();
    const char* cipher = mysql_get_ssl_cipher(mysql);
    return cipher == nullptr ? QString() : QString::fromLatin1(cipher);
}

bool clientHasLoginMethod(const QSqlDatabase& db, const QString& name) {
    MYSQL* mysql = clientHandle(db);
    if (mysql == nullptr)
        return false;
    // Finds a method built into the library or loads it from the library's plugin folder.
    return mysql_client_find_plugin(mysql, name.toUtf8().constData(), AuthenticationPluginType) != nullptr;
}
