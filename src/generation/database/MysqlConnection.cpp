// The one place where a QMYSQL connection takes its server, login and network settings.
#include "database/MysqlConnection.h"

#include "database/ClientLibrary.h"
#include "database/TlsHandshake.h"

#include <QFile>
#include <QSqlError>
#include <QStringList>

namespace {

// How long a host that does not answer is tried.
constexpr int ConnectSeconds = 15;

// CR_SSL_CONNECTION_ERROR: the TLS handshake failed, a certificate refused among others.
constexpr int TlsHandshakeFailed = 2026;

// The library names neither the names the certificate carries nor the one it compared.
QString nameRefusal(const QSqlDatabase& db, const NetworkSettings& network, const QString& reason) {
    return QStringLiteral("o certificado do servidor é da autoridade de SSL_CA (%1), mas não traz o nome pedido em "
                          "HOST, \"%2\" (SSL_VERIFICAR_NOME=S): pode ser outro servidor com um certificado da mesma "
                          "autoridade. A biblioteca do cliente não diz que nomes o certificado traz; use em HOST o "
                          "nome ou o endereço que o provedor dá ao servidor ou, se o servidor só é alcançado por um "
                          "endereço que o certificado não traz, SSL_VERIFICAR_NOME=N (%3)")
        .arg(network.caFile, tlsHandshakeTarget(db.connectionName()), reason);
}

} // namespace

QString connectionRefusal(const ConnectionSettings& settings) {
    // The client library takes its texts as C strings: a NUL byte would end the value there,
    // and the run would log in with a part of it.
    const std::pair<const char*, const QString*> texts[] = {{"HOST", &settings.host},
                                                            {"BANCO", &settings.database},
                                                            {"USUARIO", &settings.user},
                                                            {"SENHA", &settings.password}};
    for (const auto& [name, text] : texts) {
        if (text->contains(QChar(u'\0')))
            return QStringLiteral("o valor de %1 contém um caractere nulo, que cortaria o valor na conexão")
                .arg(QLatin1String(name));
    }
    // The port travels as 16 bits: 99841 would reach 34305, another server or none.
    if (settings.port < MinPort || settings.port > MaxPort)
        return QStringLiteral("a porta %1 está fora do intervalo de %2 a %3")
            .arg(settings.port)
            .arg(MinPort)
            .arg(MaxPort);
    // With no database the login succeeds and the first statement fails far from the cause.
    if (settings.database.isEmpty())
        return QStringLiteral("BANCO está vazio: informe o nome do banco");
    const NetworkSettings& network = settings.network;
    if (!network.unreadable.isEmpty())
        return network.unreadable;
    if (network.caFile.isEmpty())
        return QString();
    if (!network.tls)
        return QStringLiteral("SSL_CA só vale com SSL=S: ponha SSL=S em ERP.INI (ou use --ssl) para verificar o "
                              "servidor com %1, ou deixe SSL_CA vazio")
            .arg(network.caFile);
    // The path goes to the client library as it is (TlsHandshake.h), never through the driver's
    // option text, which would cut it at a ';' and collapse its blanks.
    const QString& path = network.caFile;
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
    // TLS is set on the client library's handle by the connection handler (TlsHandshake.h):
    // the driver's SSL_ options can neither check the server's name nor refuse a server
    // without TLS before the login.
    return options.join(u';');
}

void applyConnectionSettings(QSqlDatabase& db, const ConnectionSettings& settings) {
    db.setHostName(settings.network.tls ? tlsHandshakeHost(db.connectionName(), settings.host, settings.network)
                                        : settings.host);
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
    if (refusedWithoutTls(db, network))
        return unencryptedRefusal(QSqlDatabase(), network);
    switch (lastTlsRefusal(db.connectionName())) {
    case TlsRefusal::NameNotInCertificate:
        return nameRefusal(db, network, reason);
    case TlsRefusal::ServerWithoutTls:
    case TlsRefusal::None:
        break;
    }
    if (network.caFile.isEmpty())
        return QStringLiteral("a conexão cifrada (TLS) com o servidor falhou: ") + reason;
    return QStringLiteral("o certificado do servidor não foi aceito pela autoridade de SSL_CA (%1): %2")
        .arg(network.caFile, reason);
}

bool refusedWithoutTls(const QSqlDatabase& db, const NetworkSettings& network) {
    return network.tls && lastTlsRefusal(db.connectionName()) == TlsRefusal::ServerWithoutTls;
}

QString unencryptedRefusal(const QSqlDatabase& db, const NetworkSettings& network) {
    if (!network.tls || sessionIsEncrypted(db))
        return QString();
    return QStringLiteral("o servidor não cifrou a conexão, e SSL=S pede TLS: a geração não roda sem criptografia. "
                          "O servidor não oferece TLS, ou algo entre este computador e ele o retirou; ative o TLS "
                          "no servidor ou confira HOST e PORTA");
}
