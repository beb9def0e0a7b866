// The one place where a QMYSQL connection takes its server, login and network settings.
#include "MysqlConnection.h"

#include "ClientLibrary.h"

#include <QFile>
#include <QSqlError>
#include <QStringList>

namespace {

// Without a CA the session is encrypted but the server is not verified. Qt 6.4's driver
// turns TLS on only when one of its SSL_ options is given; a cipher list is the one that asks
// for nothing else. This one is known to OpenSSL (Linux) and to Windows' schannel (the Windows
// client library), which refuses an empty list; on TLS 1.3 OpenSSL keeps its own suites.
const QString CipherWithoutCa = QStringLiteral("AES256-GCM-SHA384");

// How long a host that does not answer is tried.
constexpr int ConnectSeconds = 15;

// CR_SSL_CONNECTION_ERROR: the TLS handshake failed, a certificate refused among others.
constexpr int TlsHandshakeFailed = 2026;

} // namespace

QString connectionRefusal(const ConnectionSettings& settings) {
    const NetworkSettings& network = settings.network;
    if (!network.unreadable.isEmpty())
        return network.unreadable;
    if (network.caFile.isEmpty())
        return QString();
    if (!network.tls)
        return QStringLiteral("SSL_CA só vale com SSL=S: ponha SSL=S em ERP.INI (ou use --ssl) para verificar o "
                              "servidor com %1, ou deixe SSL_CA vazio")
            .arg(network.caFile);
    // Qt 6.4's driver cuts its options at every ';' (a path holding one would end there and
    // hand the rest to the driver as options of their own) and collapses the blanks of a value
    // (simplified()), with no way to quote either; an '=' is safe, as the option's name ends
    // at the first. It hands the path on in the local 8-bit encoding.
    const QString& path = network.caFile;
    if (path.contains(u';') || path.simplified() != path)
        return QStringLiteral("o caminho de SSL_CA não pode ter ';', espaços no início ou no fim, espaços seguidos "
                              "nem tabulações (o driver do Qt o cortaria ali): \"%1\"; copie o certificado para "
                              "um caminho sem eles")
            .arg(path);
    if (QString::fromLocal8Bit(path.toLocal8Bit()) != path)
        return QStringLiteral("o caminho de SSL_CA tem caracteres que o driver do Qt não consegue passar adiante: "
                              "\"%1\"; copie o certificado para um caminho só com letras sem acento, números e "
                              "espaços simples")
            .arg(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("não foi possível ler o certificado da autoridade (SSL_CA) %1: %2")
            .arg(path, file.errorString());
    return QString();
}

QString connectOptions(const NetworkSettings& network) {
    // The replace of a member's record is one multi-statement. The Qt MySQL driver connects
    // with the client library's CLIENT_MULTI_STATEMENTS always on and takes no option for
    // it (naming it here only draws an "Unknown connect option" warning at each open); the
    // session's tests run a replace on a connection opened here, so a driver that stopped
    // doing so would be caught.
    //
    // The connect time-out bounds the wait for the server's greeting too (the read time-out
    // does not): a shorter limit shortens it, so that a silent server is left after the limit.
    const int connectSeconds =
        network.timeoutSeconds > 0 ? qMin(ConnectSeconds, network.timeoutSeconds) : ConnectSeconds;
    QStringList options = {QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=%1").arg(connectSeconds)};
    // The library fixes these when the connection opens; each bounds one wait for the server,
    // so a statement the server works on for longer, sending nothing meanwhile, is cut too.
    if (network.timeoutSeconds > 0)
        options << QStringLiteral("MYSQL_OPT_READ_TIMEOUT=%1").arg(network.timeoutSeconds)
                << QStringLiteral("MYSQL_OPT_WRITE_TIMEOUT=%1").arg(network.timeoutSeconds);
    if (network.tls)
        options << (network.caFile.isEmpty() ? QStringLiteral("SSL_CIPHER=") + CipherWithoutCa
                                             : QStringLiteral("SSL_CA=") + network.caFile);
    return options.join(u';');
}

void applyConnectionSettings(QSqlDatabase& db, const ConnectionSettings& settings) {
    db.setHostName(settings.host);
    db.setPort(settings.port);
    db.setDatabaseName(settings.database);
    db.setUserName(settings.user);
    db.setPassword(settings.password);
    db.setConnectOptions(connectOptions(settings.network));
}

QSqlDatabase addMysqlConnection(const QString& name, const ConnectionSettings& settings) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), name);
    applyConnectionSettings(db, settings);
    return db;
}

QString openFailure(const QSqlDatabase& db, const NetworkSettings& network) {
    const QSqlError error = db.lastError();
    const QString reason = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    if (!network.tls || error.nativeErrorCode().toInt() != TlsHandshakeFailed)
        return reason;
    if (network.caFile.isEmpty())
        return QStringLiteral("a conexão cifrada (TLS) com o servidor falhou: ") + reason;
    return QStringLiteral("o certificado do servidor não foi aceito pela autoridade de SSL_CA (%1): %2")
        .arg(network.caFile, reason);
}

QString unencryptedRefusal(const QSqlDatabase& db, const NetworkSettings& network) {
    if (!network.tls || sessionIsEncrypted(db))
        return QString();
    return QStringLiteral("o servidor não cifrou a conexão, e SSL=S pede TLS: a geração não roda sem criptografia. "
                          "O servidor não oferece TLS, ou algo entre este computador e ele o retirou; ative o TLS "
                          "no servidor ou confira HOST e PORTA");
}
