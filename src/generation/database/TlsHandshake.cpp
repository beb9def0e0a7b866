// The client library's connection handler that gives a QMYSQL connection the TLS options the
// driver has none for.
#include "database/TlsHandshake.h"

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <cstring>

// The client plugin API's headers name Windows' HANDLE without including its header.
#ifdef _WIN32
// winsock2.h must come before windows.h, which would otherwise pull in the older winsock.h.
#include <winsock2.h>

#include <windows.h>
#endif
#include <errmsg.h>
#include <mysql.h>
#include <mysql/client_plugin.h>

namespace {

// The handler's name, the part of the driver's host before "://".
constexpr char HandlerName[] = "quarvel-tls";
// The login method the handler starts every login with (tlsGuard()).
constexpr char GuardName[] = "quarvel_tls_guard";

// What the library answers when the certificate chains to the CA but does not name the host
// (Connector/C 3.3 over OpenSSL, on Linux and in the Windows package alike); a certificate of
// another authority is refused earlier, in the handshake, with OpenSSL's own words.
constexpr char NameRefusedText[] = "Validation of SSL server certificate failed";

// What one connection asked for, and how its last connect ended.
struct HandshakeRequest {
    QByteArray host;
    QByteArray caFile; // as the client library opens files
    bool verifyName = false;
    TlsRefusal refusal = TlsRefusal::None;
};

QMutex requestsMutex;
QHash<QByteArray, HandshakeRequest>& requests() {
    static QHash<QByteArray, HandshakeRequest> byConnection;
    return byConnection;
}

// A path as the client library hands it to OpenSSL: OpenSSL opens a UTF-8 path on Windows
// through the wide-character API, so accents survive; elsewhere the file system's encoding.
QByteArray clientLibraryPath(const QString& path) {
#ifdef Q_OS_WIN
    return path.toUtf8();
#else
    return QFile::encodeName(path);
#endif
}

MYSQL* connectWithTls(MYSQL* mysql, const char* connection, const char* user, const char* password,
                      const char* database, unsigned int port, const char* socket, unsigned long flags) {
    HandshakeRequest request;
    {
        QMutexLocker lock(&requestsMutex);
        const auto found = requests().constFind(QByteArray(connection));
        if (found == requests().cend()) {
            mysql->methods->set_error(mysql, CR_UNKNOWN_ERROR, "HY000", "no TLS settings for connection %s",
                                      connection);
            return nullptr;
        }
        request = found.value();
    }
    my_bool on = 1;
    mysql_optionsv(mysql, MYSQL_OPT_SSL_ENFORCE, &on);
    mysql_optionsv(mysql, MYSQL_DEFAULT_AUTH, GuardName);
    if (!request.caFile.isEmpty())
        mysql_optionsv(mysql, MYSQL_OPT_SSL_CA, request.caFile.constData());
    if (request.verifyName)
        mysql_optionsv(mysql, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &on);
    MYSQL* connected =
        mysql->methods->db_connect(mysql, request.host.constData(), user, password, database, port, socket, flags);
    TlsRefusal refusal = TlsRefusal::None;
    if (connected == nullptr && mysql_errno(mysql) == CR_SSL_CONNECTION_ERROR) {
        if (mysql->server_capabilities != 0 && (mysql->server_capabilities & CLIENT_SSL) == 0)
            refusal = TlsRefusal::ServerWithoutTls;
        else if (request.verifyName && std::strstr(mysql_error(mysql), NameRefusedText) != nullptr)
            refusal = TlsRefusal::NameNotInCertificate;
    }
    QMutexLocker lock(&requestsMutex);
    requests()[QByteArray(connection)].refusal = refusal;
    return connected;
}

// The library's MYSQL_OPT_SSL_ENFORCE only asks for TLS: Connector/C 3.3 refuses a server
// without it before the login only when the name is checked too, and otherwise sends the
// login in clear. The first login method runs after the server's greeting and before the
// client's first packet (TLS, then the login), so the login starts with this one: it ends
// the connection when the greeting offers no TLS, and otherwise sends an empty answer under
// its own name, which no server knows; the server then names the account's method, and the
// library goes on with that one, over TLS, as with any other server that switches methods.
int tlsGuard(MYSQL_PLUGIN_VIO* vio, MYSQL* mysql) {
    if ((mysql->server_capabilities & CLIENT_SSL) == 0) {
        mysql->methods->set_error(mysql, CR_SSL_CONNECTION_ERROR, "HY000", "TLS/SSL error: %s",
                                  "the server offers no TLS");
        return CR_ERROR;
    }
    static const unsigned char empty[] = "";
    return vio->write_packet(vio, empty, 0) != 0 ? CR_ERROR : CR_OK;
}

// The library calls this before every command of a handled connection; 0 lets it go on as usual.
int passCommand(MYSQL*, enum enum_server_command, const char*, size_t, my_bool, void*) {
    return 0;
}

// Some versions of the library call close without asking whether there is one.
void closeNothing(MYSQL*) {}

MARIADB_CONNECTION_PLUGIN handler = {
    MARIADB_CLIENT_CONNECTION_PLUGIN,
    MARIADB_CLIENT_CONNECTION_PLUGIN_INTERFACE_VERSION,
    HandlerName,
    "Quarvel",
    "TLS with the name check for the QMYSQL driver",
    {1, 0, 0},
    "LGPL",
    nullptr, // mysql_api
    nullptr, // init
    nullptr, // deinit
    nullptr, // options
    connectWithTls,
    closeNothing,
    nullptr, // set_optionsv
    passCommand,
    nullptr, // reconnect: the library's own
    nullptr, // reset: the library's own
};

st_mysql_client_plugin_AUTHENTICATION guard = {
    MYSQL_CLIENT_AUTHENTICATION_PLUGIN,
    MYSQL_CLIENT_AUTHENTICATION_PLUGIN_INTERFACE_VERSION,
    GuardName,
    "Quarvel",
    "Refuses a server without TLS before the login",
    {1, 0, 0},
    "LGPL",
    nullptr, // mysql_api
    nullptr, // init
    nullptr, // deinit
    nullptr, // options
    tlsGuard,
};

// The library keeps its handlers in a list of its own, which it empties when it is shut down
// and set up again; registering again is harmless ("already loaded").
void registerHandler() {
    MYSQL* mysql = mysql_init(nullptr);
    if (mysql == nullptr)
        return;
    mysql_client_register_plugin(mysql, reinterpret_cast<st_mysql_client_plugin*>(&handler));
    mysql_client_register_plugin(mysql, reinterpret_cast<st_mysql_client_plugin*>(&guard));
    mysql_close(mysql);
}

} // namespace

QString tlsHandshakeHost(const QString& connectionName, const QString& host, const NetworkSettings& network) {
    HandshakeRequest request;
    request.host = host.toUtf8();
    request.caFile = clientLibraryPath(network.caFile);
    request.verifyName = network.verifyName && !network.caFile.isEmpty();
    {
        QMutexLocker lock(&requestsMutex);
        requests().insert(connectionName.toUtf8(), request);
        registerHandler();
    }
    return QLatin1String(HandlerName) + QStringLiteral("://") + connectionName;
}

TlsRefusal lastTlsRefusal(const QString& connectionName) {
    QMutexLocker lock(&requestsMutex);
    return requests().value(connectionName.toUtf8()).refusal;
}

QString tlsHandshakeTarget(const QString& connectionName) {
    QMutexLocker lock(&requestsMutex);
    return QString::fromUtf8(requests().value(connectionName.toUtf8()).host);
}
