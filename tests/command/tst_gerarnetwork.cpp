// quarvel-gerar as a process against the server that requires TLS and the one without it:
// the exit status and the words of each way in or out (a login in clear, TLS with and without
// the CA, another authority's CA, a server in clear when TLS is asked), the same records as
// on the plain server, and what --check says of the connection: the server's version, the
// encryption and what was verified, the login method.
#include "ErpTestDatabase.h"

#include "MysqlConnection.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Two levels above buyer 100, two orders of this month.
const QString Network = QStringLiteral(R"(
insert into nivel_comissao (nivel, percentual, comissaoporvalor) values (1, 10, 0), (2, 4, 0);
insert into grupo (codigo, descricao, geracomissao) values (1, 'comissiona', 'S');
insert into produto (codigo, descricao, grupo) values (10, 'kit', 1);
insert into cliente (codigo, razao, cliente, ativo, compra_minima) values (20, 'topo', 0, 'S', 0);
insert into cliente (codigo, razao, cliente, ativo, compra_minima) values (50, 'patrocinador', 20, 'S', 0);
insert into cliente (codigo, razao, cliente, ativo, compra_minima) values (100, 'comprador', 50, 'S', 0);
insert into pedido (codigo, cliente, data, data_encerrado, status, perccomissao, tipomovimento, soma)
    values (1, 100, curdate(), curdate(), 'F', 50, 1, 100), (2, 100, curdate(), curdate(), 'F', 50, 1, 100);
insert into items_pedido (pedido, produto, total) values (1, 10, 123.45), (2, 10, 80);
)");

// Windows' client library under wine cannot verify against a CA file: exactly these words.
const QString WineCannotVerify = QStringLiteral("TLS/SSL error: CertCreateCertificateChainEngine failed. Invalid "
                                                "parameter. Error 2147942487/0x80070057");

const QString NoConnection = QStringLiteral("Sem conexão com o servidor: ");

struct CommandResult {
    int status = -1;
    QString out;
    QString err;
    QString log;
};

// quarvel-gerar on `connection`'s database with ERP.INI's section holding `lines` too, the
// password from QUARVEL_SENHA.
CommandResult runGerar(const ConnectionSettings& connection, const QByteArray& lines, const QStringList& arguments) {
    CommandResult result;
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("ERP.INI"));
    QFile file(ini);
    if (!dir.isValid() || !file.open(QIODevice::WriteOnly))
        return result;
    file.write("[QUARVELAUTOMATICO]\r\nHOST=" + connection.host.toLatin1() +
               "\r\nPORTA=" + QByteArray::number(connection.port) + "\r\nBANCO=" + connection.database.toLatin1() +
               "\r\nUSUARIO=" + connection.user.toLatin1() + "\r\nDATABASE=\r\n" + lines);
    file.close();
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QUARVEL_SENHA"), connection.password);
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(QUARVEL_GERAR), QStringList{QStringLiteral("--ini"), ini} + arguments);
    if (!process.waitForFinished(300000)) {
        process.kill();
        process.waitForFinished();
        result.err = QStringLiteral("<did not finish>");
        return result;
    }
    result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    result.out =
        QString::fromUtf8(process.readAllStandardOutput()).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    result.err =
        QString::fromUtf8(process.readAllStandardError()).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QFile log(dir.filePath(QStringLiteral("QuarvelAutomatico.log")));
    if (log.open(QIODevice::ReadOnly))
        result.log = QString::fromUtf8(log.readAll());
    return result;
}

QString inClear() {
    NetworkSettings tls;
    tls.tls = true;
    return unencryptedRefusal(QSqlDatabase(), tls);
}

// %USER%, %CA%, %OTHER_CA% in `text` as the fixture has them.
QString filled(QString text, const ConnectionSettings& connection) {
    return text.replace(QStringLiteral("%USER%"), connection.user)
        .replace(QStringLiteral("%CA%"), QDir::toNativeSeparators(tlsFixtureValue(QStringLiteral("QUARVEL_DB_SSL_CA"))))
        .replace(QStringLiteral("%OTHER_CA%"),
                 QDir::toNativeSeparators(tlsFixtureValue(QStringLiteral("QUARVEL_DB_OTHER_CA"))));
}

QStringList filled(const QStringList& texts, const ConnectionSettings& connection) {
    QStringList result;
    for (const QString& text : texts)
        result << filled(text, connection);
    return result;
}

} // namespace

class TestGerarNetwork : public QObject {
    Q_OBJECT

private slots:
    void run_data();
    void run();
    void check_data();
    void check();
};

void TestGerarNetwork::run_data() {
    QTest::addColumn<bool>("tlsServer");
    QTest::addColumn<QByteArray>("lines"); // more of ERP.INI
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("error"); // the start of the reason on standard error and in the log

    const QString none = NoConnection;
    // clang-format off
    QTest::newRow("TLS server, in clear: the server's reason, 3") << true << QByteArray() << QStringList() << 3
        << none + "Access denied for user '%USER%'@'127.0.0.1' (using password: YES)";
    QTest::newRow("TLS server, --ssl --ssl-ca: written as on the plain server, 0") << true << QByteArray()
        << QStringList{"--ssl", "--ssl-ca", "%CA%"} << 0 << "";
    QTest::newRow("TLS server, SSL=S without a CA: written alike, 0") << true << QByteArray("SSL=S\r\n")
        << QStringList() << 0 << "";
    QTest::newRow("TLS server, another authority's CA in ERP.INI: refused, 3") << true
        << QByteArray("SSL=S\r\nSSL_CA=%OTHER_CA%\r\n") << QStringList() << 3
        << none + "o certificado do servidor não foi aceito pela autoridade de SSL_CA (%OTHER_CA%): TLS/SSL error: ";
    QTest::newRow("plain server, --ssl: refused, not run in clear, 3") << false << QByteArray()
        << QStringList{"--ssl"} << 3 << none + inClear();
    QTest::newRow("plain server, --ssl --ssl-ca: refused, not run in clear, 3") << false << QByteArray()
        << QStringList{"--ssl", "--ssl-ca", "%CA%"} << 3 << none + inClear();
    QTest::newRow("TEMPO_LIMITE=0: a usage error, 2") << false << QByteArray("TEMPO_LIMITE=0\r\n") << QStringList()
        << 2 << "quarvel-gerar: o valor de TEMPO_LIMITE não é um número inteiro de segundos entre 1 e 86400: \"0\"";
    // clang-format on
}

void TestGerarNetwork::run() {
    QFETCH(bool, tlsServer);
    QFETCH(QByteArray, lines);
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, error);

    ErpTestDatabase plain;
    QVERIFY2(plain.isReady() && plain.run(Network), qPrintable(plain.error()));
    const CommandResult undisturbed = runGerar(plain.connection(), QByteArray(), {});
    QCOMPARE(undisturbed.status, 0);
    const QStringList expected = plain.commissions();
    QCOMPARE(expected.size(), 4);

    ErpTestDatabase db(tlsServer ? tlsFixtureServer() : fixtureServer());
    QVERIFY2(db.isReady() && db.run(Network), qPrintable(db.error()));
    const CommandResult result = runGerar(db.connection(), filled(QString::fromUtf8(lines), db.connection()).toUtf8(),
                                          filled(arguments, db.connection()));
    if ((lines.contains("SSL_CA") || arguments.contains(QLatin1String("--ssl-ca"))) &&
        result.err.contains(WineCannotVerify))
        QSKIP("this wine cannot verify against a CA file (CertCreateCertificateChainEngine)");
    QVERIFY2(result.status == status, qPrintable(result.err));
    if (status == 0) {
        QCOMPARE(db.commissions(), expected);
        return;
    }
    error = filled(error, db.connection());
    QVERIFY2(result.err.startsWith(error), qPrintable(result.err));
    QVERIFY(db.commissions().isEmpty());
    if (status == 3) // the log keeps the reason the scheduler's screen never shows
        QVERIFY2(result.log.contains(error.mid(NoConnection.size())), qPrintable(result.log));
}

void TestGerarNetwork::check_data() {
    QTest::addColumn<bool>("tlsServer");
    QTest::addColumn<bool>("ed25519"); // the fixture's user who logs in with ed25519
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("lines"); // whole lines --check prints, %VERSION% the server's

    const QString version = QStringLiteral("info: versão do servidor: %VERSION%");
    // clang-format off
    QTest::newRow("TLS server, its CA: verified, the name never") << true << false
        << QStringList{"--ssl", "--ssl-ca", "%CA%"} << 0
        << QStringList{version,
                       "; o certificado do servidor foi verificado pela autoridade de SSL_CA (%CA%); o nome do "
                       "servidor no certificado não é verificado (o driver do Qt não oferece isso)",
                       "info: método de login do usuário: mysql_native_password"};
    QTest::newRow("TLS server, no CA: encrypted, a warning that nothing was verified") << true << false
        << QStringList{"--ssl"} << 0
        << QStringList{version,
                       "), mas o certificado do servidor não foi verificado: sem SSL_CA, quem estiver entre este "
                       "computador e o servidor pode se passar por ele; indique em SSL_CA o certificado da "
                       "autoridade que assinou o do servidor"};
    QTest::newRow("TLS server, ed25519 login") << true << true << QStringList{"--ssl"} << 0
        << QStringList{"info: método de login do usuário: ed25519"};
    QTest::newRow("plain server on this machine: in clear, no warning") << false << false << QStringList() << 0
        << QStringList{version, "info: conexão sem criptografia (TLS), com esta máquina",
                       "info: método de login do usuário: mysql_native_password"};
    QTest::newRow("plain server, --ssl: refused") << false << false << QStringList{"--ssl"} << 3
        << QStringList{"recusada: " + inClear()};
    // clang-format on
}

// What --check says of the connection, line by line.
void TestGerarNetwork::check() {
    QFETCH(bool, tlsServer);
    QFETCH(bool, ed25519);
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QStringList, lines);

    ErpTestDatabase db(tlsServer ? tlsFixtureServer() : fixtureServer());
    QVERIFY2(db.isReady() && db.run(Network), qPrintable(db.error()));
    ConnectionSettings connection = db.connection();
    if (ed25519) {
        connection.user = tlsFixtureValue(QStringLiteral("QUARVEL_DB_ED25519_USER"));
        connection.password = tlsFixtureValue(QStringLiteral("QUARVEL_DB_ED25519_PASSWORD"));
    }
    const CommandResult result =
        runGerar(connection, QByteArray(), QStringList{QStringLiteral("--check")} + filled(arguments, connection));
    if (arguments.contains(QLatin1String("--ssl-ca")) && result.out.contains(WineCannotVerify))
        QSKIP("this wine cannot verify against a CA file (CertCreateCertificateChainEngine)");
    QVERIFY2(result.status == status, qPrintable(result.out + result.err));
    const QString version = db.rows(QStringLiteral("select version()")).value(0);
    for (QString line : lines) {
        line = filled(line, connection).replace(QStringLiteral("%VERSION%"), version);
        QVERIFY2(result.out.contains(line), qPrintable(line + QStringLiteral("\n---\n") + result.out));
    }
    if (status == 0 && tlsServer)
        QVERIFY2(result.out.contains(QStringLiteral("conexão cifrada (TLSv1.")), qPrintable(result.out));
}

QTEST_GUILESS_MAIN(TestGerarNetwork)
#include "tst_gerarnetwork.moc"
