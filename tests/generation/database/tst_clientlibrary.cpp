// What the client library tells of a session, against real servers: the default one (no TLS)
// and one that requires TLS with a certificate the fixture signed. A session is encrypted
// only when the library says so; a certificate of another authority is refused; the logins
// a hosted server may ask for (caching_sha2_password, ed25519) are there.
#include "database/ClientLibrary.h"
#include "database/MysqlConnection.h"
#include "devsupport/ConnectionFile.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

namespace {

// A fixture server's connection.env: the connection and its extras (CA files, the ed25519 user).
struct FixtureServer {
    ConnectionSettings connection;
    QMap<QString, QString> values;
    QString error;
};

FixtureServer fixture(const char* variable) {
    FixtureServer server;
    const QString path = qEnvironmentVariable(variable);
    if (!readConnectionFile(path, server.connection, server.error))
        return server;
    readConnectionValues(path, server.values, server.error);
    return server;
}

// A QMYSQL connection opened with `options`; it is removed again when the object goes.
class Session {
public:
    Session(const ConnectionSettings& settings, const QString& options) : m_name(QUuid::createUuid().toString()) {
        m_db = addMysqlConnection(m_name, settings);
        m_db.setConnectOptions(options);
        m_opened = m_db.open();
    }
    ~Session() {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }
    bool opened() const { return m_opened; }
    QSqlDatabase& db() { return m_db; }
    QString failure() const {
        const QSqlError error = m_db.lastError();
        return error.databaseText().isEmpty() ? error.text() : error.databaseText();
    }
    QString value(const QString& sql) {
        QSqlQuery query(m_db);
        return query.exec(sql) && query.next() ? query.value(0).toString() : QStringLiteral("<%1>").arg(sql);
    }

private:
    QString m_name;
    QSqlDatabase m_db;
    bool m_opened = false;
};

} // namespace

class TestClientLibrary : public QObject {
    Q_OBJECT

private slots:
    void encryptionByServerAndOptions_data();
    void encryptionByServerAndOptions();
    void loginMethods_data();
    void loginMethods();
    void ed25519Login_data();
    void ed25519Login();
};

void TestClientLibrary::encryptionByServerAndOptions_data() {
    QTest::addColumn<QString>("server");  // the fixture's variable
    QTest::addColumn<QString>("options"); // connect options; %CA%, %OTHER_CA% from the TLS server
    QTest::addColumn<bool>("opens");
    QTest::addColumn<bool>("encrypted");
    QTest::addColumn<QString>("failure"); // the start of the driver's message when it does not open

    const QString tls = QStringLiteral("QUARVEL_TEST_TLS_DB_ENV");
    const QString plain = QStringLiteral("QUARVEL_TEST_DB_ENV");
    // clang-format off
    QTest::newRow("TLS server, its CA: encrypted") << tls << "SSL_CA=%CA%" << true << true << "";
    // Any SSL_ option turns TLS on; without a CA the certificate is not verified. A cipher
    // list OpenSSL knows, as Windows' schannel does (it refuses an empty one).
    QTest::newRow("TLS server, a cipher named, no CA: encrypted, unverified") << tls << "SSL_CIPHER=AES256-GCM-SHA384"
        << true << true << "";
    QTest::newRow("TLS server, SSL_CIPHER empty, no CA: encrypted, unverified") << tls << "SSL_CIPHER=" << true << true << "";
    QTest::newRow("TLS server, another authority's CA: refused") << tls << "SSL_CA=%OTHER_CA%" << false << false
        << "TLS/SSL error: ";
    QTest::newRow("TLS server, the system's CAs: refused") << tls << "SSL_CAPATH=/etc/ssl/certs" << false << false
        << "TLS/SSL error: ";
    // require_secure_transport refuses a login in clear with the words of a wrong password.
    QTest::newRow("TLS server, no TLS asked: refused by the server") << tls << "" << false << false
        << "Access denied for user ";
    // The driver ignores CLIENT_SSL (it warns to use the SSL_ options): no TLS.
    QTest::newRow("TLS server, CLIENT_SSL: no TLS, refused") << tls << "CLIENT_SSL" << false << false
        << "Access denied for user ";
    QTest::newRow("plain server: not encrypted") << plain << "" << true << false << "";
    // The trap: TLS asked, even with a CA, and a server without it gives a session in clear
    // without a word. Only the client library tells.
    QTest::newRow("plain server, TLS asked with a CA: in clear") << plain << "SSL_CA=%CA%" << true << false << "";
    QTest::newRow("plain server, TLS asked without a CA: in clear") << plain << "SSL_CIPHER=AES256-GCM-SHA384" << true
        << false << "";
    // clang-format on
}

void TestClientLibrary::encryptionByServerAndOptions() {
    QFETCH(QString, server);
    QFETCH(QString, options);
    QFETCH(bool, opens);
    QFETCH(bool, encrypted);
    QFETCH(QString, failure);

    const FixtureServer target = fixture(qPrintable(server));
    QVERIFY2(target.error.isEmpty(), qPrintable(target.error));
    const FixtureServer tlsServer = fixture("QUARVEL_TEST_TLS_DB_ENV");
    QVERIFY2(tlsServer.error.isEmpty(), qPrintable(tlsServer.error));
    options.replace(QStringLiteral("%CA%"), tlsServer.values.value(QStringLiteral("QUARVEL_DB_SSL_CA")))
        .replace(QStringLiteral("%OTHER_CA%"), tlsServer.values.value(QStringLiteral("QUARVEL_DB_OTHER_CA")));

    Session session(target.connection, options);
    QVERIFY2(session.opened() == opens, qPrintable(session.failure()));
    if (!opens) {
        QVERIFY2(session.failure().startsWith(failure), qPrintable(session.failure()));
        QVERIFY(!sessionIsEncrypted(session.db()));
        return;
    }
    QCOMPARE(session.value(QStringLiteral("select 1")), QStringLiteral("1"));
    QCOMPARE(sessionIsEncrypted(session.db()), encrypted);
    QCOMPARE(sessionTlsVersion(session.db()).startsWith(QLatin1String("TLSv1.")), encrypted);
    // The library's word agrees with the server's; the cipher, when the library names it, is
    // the server's.
    QSqlQuery status(session.db());
    QVERIFY(status.exec(QStringLiteral("show session status like 'Ssl_cipher'")) && status.next());
    QCOMPARE(!status.value(1).toString().isEmpty(), encrypted);
    const QString cipher = sessionTlsCipher(session.db());
    if (!cipher.isEmpty())
        QCOMPARE(cipher, status.value(1).toString());
}

void TestClientLibrary::loginMethods_data() {
    QTest::addColumn<QString>("method");
    QTest::addColumn<bool>("found");

    // MySQL 8.0's default login, MariaDB's ed25519, and what older servers use.
    QTest::newRow("caching_sha2_password") << "caching_sha2_password" << true;
    QTest::newRow("client_ed25519") << "client_ed25519" << true;
    QTest::newRow("sha256_password") << "sha256_password" << true;
    QTest::newRow("mysql_native_password") << "mysql_native_password" << true;
    QTest::newRow("a method no library has") << "quarvel_no_such_method" << false;
}

// A future client library (a Debian package, the Windows kit) that lost one of these would let
// the users of a modern server fail to log in: caught here, with no such server at hand.
void TestClientLibrary::loginMethods() {
    QFETCH(QString, method);
    QFETCH(bool, found);

    const FixtureServer plain = fixture("QUARVEL_TEST_DB_ENV");
    QVERIFY2(plain.error.isEmpty(), qPrintable(plain.error));
    Session session(plain.connection, QString());
    QVERIFY2(session.opened(), qPrintable(session.failure()));
    QCOMPARE(clientHasLoginMethod(session.db(), method), found);
}

void TestClientLibrary::ed25519Login_data() {
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("options");

    QTest::newRow("plain server") << "QUARVEL_TEST_DB_ENV"
                                  << "";
    QTest::newRow("TLS server") << "QUARVEL_TEST_TLS_DB_ENV"
                                << "SSL_CA=%CA%";
    // The program's own TLS (SSL=S, SSL_CA, the name checked) starts every login with a
    // method of its own that the server switches away from: ed25519 must still be the one.
    QTest::newRow("TLS server, the program's TLS") << "QUARVEL_TEST_TLS_DB_ENV"
                                                   << "%PROGRAM%";
}

void TestClientLibrary::ed25519Login() {
    QFETCH(QString, server);
    QFETCH(QString, options);

    const FixtureServer target = fixture(qPrintable(server));
    QVERIFY2(target.error.isEmpty(), qPrintable(target.error));
    ConnectionSettings connection = target.connection;
    connection.user = target.values.value(QStringLiteral("QUARVEL_DB_ED25519_USER"));
    connection.password = target.values.value(QStringLiteral("QUARVEL_DB_ED25519_PASSWORD"));
    QVERIFY(!connection.user.isEmpty() && !connection.password.isEmpty());
    if (options == QLatin1String("%PROGRAM%")) {
        connection.network.tls = true;
        connection.network.caFile = target.values.value(QStringLiteral("QUARVEL_DB_SSL_CA"));
        options = QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=15");
    }
    options.replace(QStringLiteral("%CA%"), target.values.value(QStringLiteral("QUARVEL_DB_SSL_CA")));

    Session session(connection, options);
    QVERIFY2(session.opened(), qPrintable(session.failure()));
    QCOMPARE(session.value(QStringLiteral("select current_user()")), connection.user + QStringLiteral("@127.0.0.1"));
    // The server did use ed25519 for this user: no other method could have let it in.
    QCOMPARE(session.value(QStringLiteral("select plugin from mysql.user where user = '%1'").arg(connection.user)),
             QStringLiteral("ed25519"));
    QCOMPARE(sessionIsEncrypted(session.db()), connection.network.tls || !options.isEmpty());

    // A wrong password is refused, as with any other method.
    connection.password += QStringLiteral("x");
    Session wrong(connection, options);
    QVERIFY(!wrong.opened());
}

QTEST_GUILESS_MAIN(TestClientLibrary)
#include "tst_clientlibrary.moc"
