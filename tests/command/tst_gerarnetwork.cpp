// quarvel-gerar as a process against the server that requires TLS and the one without it:
// the exit status and the words of each way in or out (a login in clear, TLS with and without
// the CA, another authority's CA, a server in clear when TLS is asked), the same records as
// on the plain server, and what --check says of the connection: the server's version, the
// encryption and what was verified, the login method.
#include "ErpTestDatabase.h"
#include "GerarProcess.h"
#include "TlsRunData.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Both the start of the expected errors and a length: the log check cuts these 28 characters off
// to compare the bare reason.
const QString NoConnection = QStringLiteral("Sem conexão com o servidor: ");

// What quarvel-gerar printed and the log it kept.
struct NetworkRun {
    // Exit status, standard output and standard error of the finished process.
    CommandResult result;
    // Read while the run's temporary directory still exists, since the directory goes when runOn
    // returns.
    QString log;
};

// quarvel-gerar on `connection`'s database with ERP.INI's section holding `lines` too
// ("KEY=value\r\n" each), the password from QUARVEL_SENHA alone.
NetworkRun runOn(const ConnectionSettings& connection, const QByteArray& lines, const QStringList& arguments) {
    // Each run has its own directory for ERP.INI and the log, so no run reads what another one
    // wrote. It is removed on return, after the returned value has been built from the log.
    QTemporaryDir dir;
    if (!dir.isValid())
        return {};
    // SENHA is blanked in the file, so a login that succeeds proves the password came from the
    // environment. Skipping empty parts drops only the piece after the last line end:
    // "SSL=S\r\nSSL_CA=x\r\n" adds two entries. A key with an empty value, such as
    // "SSL_VERIFICAR_NOME=", is not an empty part and still reaches the file.
    const QStringList changes = QStringList{QStringLiteral("SENHA=")} +
                                QString::fromUtf8(lines).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    const QString ini = writeSettings(dir.path(), connection, changes);
    const CommandResult result = runGerar(QStringList{QStringLiteral("--ini"), ini} + arguments, connection.password);
    return {result, readRunLog(dir.path())};
}

// %USER%, %CA%, %OTHER_CA%, %WRONG_HOST% in `text` as the fixture has them.
QString filled(QString text, const ConnectionSettings& connection) {
    // The same function fills what is passed to quarvel-gerar and what is expected back, so a path
    // or host is spelled alike on both sides. Paths take native separators for that reason too.
    // %VERSION% is not handled here, because it needs a query on the server.
    return text.replace(QStringLiteral("%USER%"), connection.user)
        .replace(QStringLiteral("%CA%"), QDir::toNativeSeparators(tlsFixtureValue(QStringLiteral("QUARVEL_DB_SSL_CA"))))
        .replace(QStringLiteral("%OTHER_CA%"),
                 QDir::toNativeSeparators(tlsFixtureValue(QStringLiteral("QUARVEL_DB_OTHER_CA"))))
        .replace(QStringLiteral("%WRONG_HOST%"), tlsFixtureValue(QStringLiteral("QUARVEL_DB_WRONG_NAME_HOST")));
}

// Keeps the order and number of the texts, which matters for arguments where an option is followed
// by its value.
QStringList filled(const QStringList& texts, const ConnectionSettings& connection) {
    QStringList result;
    for (const QString& text : texts)
        result << filled(text, connection);
    return result;
}

} // namespace

// Qt Test pairs each test with the slot of the same name ending in _data and runs it once per row.
// Every row creates its own databases, so rows share no records and can run alone.
class TestGerarNetwork : public QObject {
    Q_OBJECT

private slots:
    void runOverTlsOrRefused_data();
    void runOverTlsOrRefused();
    void checkOptionTellsTheConnection_data();
    void checkOptionTellsTheConnection();
};

// A row gives its settings through ERP.INI, through the command line, or both, so the two ways in
// are covered. Placeholders stay unfilled here, because the connection that supplies the user
// exists only once the test body has created its database.
void TestGerarNetwork::runOverTlsOrRefused_data() {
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
    // The expected text stops at "TLS/SSL error: ", since what follows is the TLS library's own
    // wording.
    QTest::newRow("TLS server, another authority's CA in ERP.INI: refused, 3") << true
        << QByteArray("SSL=S\r\nSSL_CA=%OTHER_CA%\r\n") << QStringList() << 3
        << none + "o certificado do servidor não foi aceito pela autoridade de SSL_CA (%OTHER_CA%): TLS/SSL error: ";
    QTest::newRow("TLS server, its CA, a host its certificate does not name: refused, 3") << true << QByteArray()
        << QStringList{"--ssl", "--ssl-ca", "%CA%", "--host", "%WRONG_HOST%"} << 3
        << none + "o certificado do servidor é da autoridade de SSL_CA (%CA%), mas não traz o nome pedido em HOST, "
                  "\"%WRONG_HOST%\" (SSL_VERIFICAR_NOME=S)";
    QTest::newRow("TLS server, that host, SSL_VERIFICAR_NOME=N: written alike, 0") << true
        << QByteArray("SSL=S\r\nSSL_CA=%CA%\r\nSSL_VERIFICAR_NOME=N\r\nHOST=%WRONG_HOST%\r\n") << QStringList() << 0
        << "";
    // An empty value must behave like S, not like N: with the same host as the row above, the run
    // ends in 3 instead of 0.
    QTest::newRow("TLS server, that host, SSL_VERIFICAR_NOME empty: still checked, 3") << true
        << QByteArray("SSL=S\r\nSSL_CA=%CA%\r\nSSL_VERIFICAR_NOME=\r\nHOST=%WRONG_HOST%\r\n") << QStringList() << 3
        << none + "o certificado do servidor é da autoridade de SSL_CA (%CA%), mas não traz o nome pedido em HOST";
    // Usage errors start with the program's name instead of the connection prefix, and end in 2
    // instead of 3.
    QTest::newRow("SSL_VERIFICAR_NOME=talvez: a usage error, 2") << true << QByteArray("SSL_VERIFICAR_NOME=talvez\r\n")
        << QStringList() << 2 << "quarvel-gerar: o valor de SSL_VERIFICAR_NOME não é S nem N: \"talvez\"";
    // The server without TLS would accept this login in clear, so status 3 shows that asking for
    // TLS never falls back to an unencrypted connection.
    QTest::newRow("plain server, --ssl: refused, not run in clear, 3") << false << QByteArray()
        << QStringList{"--ssl"} << 3 << none + inClearRefusal();
    QTest::newRow("plain server, --ssl --ssl-ca: refused, not run in clear, 3") << false << QByteArray()
        << QStringList{"--ssl", "--ssl-ca", "%CA%"} << 3 << none + inClearRefusal();
    QTest::newRow("TEMPO_LIMITE=0: a usage error, 2") << false << QByteArray("TEMPO_LIMITE=0\r\n") << QStringList()
        << 2 << "quarvel-gerar: o valor de TEMPO_LIMITE não é um número inteiro de segundos entre 1 e 86400: \"0\"";
    // clang-format on
}

void TestGerarNetwork::runOverTlsOrRefused() {
    QFETCH(bool, tlsServer);
    QFETCH(QByteArray, lines);
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, error);

    // The reference run: the same data on the plain server with no extra settings. It is repeated
    // for each row, so the expected records come from the program itself and not from a list kept
    // here.
    ErpTestDatabase plain;
    QVERIFY2(plain.isReady() && plain.run(tlsRunNetwork()), qPrintable(plain.error()));
    const CommandResult undisturbed = runOn(plain.connection(), QByteArray(), {}).result;
    QCOMPARE(undisturbed.status, 0);
    const QStringList expected = plain.commissions();
    // Guards the comparison further down: without it, two runs that both wrote nothing would count
    // as equal.
    QCOMPARE(expected.size(), 4);

    // A second database, separate from the reference one even when the row uses the plain server,
    // so the records found in it can come only from the run under test.
    ErpTestDatabase db(tlsServer ? tlsFixtureServer() : fixtureServer());
    QVERIFY2(db.isReady() && db.run(tlsRunNetwork()), qPrintable(db.error()));
    // The extra lines go through QString and back to UTF-8 because the placeholders are replaced
    // in text.
    const NetworkRun run = runOn(db.connection(), filled(QString::fromUtf8(lines), db.connection()).toUtf8(),
                                 filled(arguments, db.connection()));
    const CommandResult& result = run.result;
    QVERIFY2(result.status == status, qPrintable(result.err));
    if (status == 0) {
        QCOMPARE(db.commissions(), expected);
        return;
    }
    // Filled only now, with this database's connection, because the message may name its user.
    error = filled(error, db.connection());
    QVERIFY2(result.err.startsWith(error), qPrintable(result.err));
    // A refused run must leave no records behind, whatever the reason for the refusal.
    QVERIFY(db.commissions().isEmpty());
    // The prefix is cut off, so the log needs to hold only the reason itself, anywhere in its
    // text. Status 2 is left out: its message does not begin with that prefix, and cutting 28
    // characters would spoil it.
    if (status == 3) // the log keeps the reason the scheduler's screen never shows
        QVERIFY2(run.log.contains(error.mid(NoConnection.size())), qPrintable(run.log));
}

// Expected texts are searched for anywhere in the output, so an entry may be a piece of a line.
// Those starting with ";" or ")" follow the encryption details, which vary with the server and are
// left out.
void TestGerarNetwork::checkOptionTellsTheConnection_data() {
    QTest::addColumn<bool>("tlsServer");
    QTest::addColumn<bool>("ed25519"); // the fixture's user who logs in with ed25519
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("lines"); // whole lines --check prints, %VERSION% the server's

    const QString version = QStringLiteral("info: versão do servidor: %VERSION%");
    // clang-format off
    QTest::newRow("TLS server, its CA: verified, the name too") << true << false
        << QStringList{"--ssl", "--ssl-ca", "%CA%"} << 0
        << QStringList{version,
                       "; o certificado do servidor foi verificado pela autoridade de SSL_CA (%CA%) e traz o nome do "
                       "servidor, \"127.0.0.1\" (SSL_VERIFICAR_NOME=S)",
                       "info: método de login do usuário: mysql_native_password"};
    QTest::newRow("TLS server, its CA, name check off: a warning") << true << false
        << QStringList{"--ssl", "--ssl-ca", "%CA%", "--ssl-verificar-nome", "N", "--host", "%WRONG_HOST%"} << 0
        << QStringList{version,
                       "; o certificado do servidor foi verificado pela autoridade de SSL_CA (%CA%), mas não o nome "
                       "nele (SSL_VERIFICAR_NOME=N): qualquer certificado dessa autoridade é aceito, e quem tiver o de "
                       "outro servidor dela pode se passar por %WRONG_HOST%; use SSL_VERIFICAR_NOME=S com o nome ou o "
                       "endereço que o certificado traz",
                       "info: método de login do usuário: mysql_native_password"};
    // Stops before the port number, which depends on the fixture.
    QTest::newRow("TLS server, its CA, a host the certificate does not name: not connected") << true << false
        << QStringList{"--ssl", "--ssl-ca", "%CA%", "--host", "%WRONG_HOST%"} << 3
        << QStringList{"corrigir: sem conexão com %WRONG_HOST%, porta "};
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
        << QStringList{"recusada: " + inClearRefusal()};
    // clang-format on
}

// What --check says of the connection, line by line.
void TestGerarNetwork::checkOptionTellsTheConnection() {
    QFETCH(bool, tlsServer);
    QFETCH(bool, ed25519);
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QStringList, lines);

    ErpTestDatabase db(tlsServer ? tlsFixtureServer() : fixtureServer());
    QVERIFY2(db.isReady() && db.run(tlsRunNetwork()), qPrintable(db.error()));
    // A copy, so changing the login below affects only the process under test; db keeps its own
    // user for the version query.
    ConnectionSettings connection = db.connection();
    if (ed25519) {
        connection.user = tlsFixtureValue(QStringLiteral("QUARVEL_DB_ED25519_USER"));
        connection.password = tlsFixtureValue(QStringLiteral("QUARVEL_DB_ED25519_PASSWORD"));
    }
    const CommandResult result =
        runOn(connection, QByteArray(), QStringList{QStringLiteral("--check")} + filled(arguments, connection)).result;
    QVERIFY2(result.status == status, qPrintable(result.out + result.err));
    // Asked of the server directly, so the version --check prints is compared with an independent
    // answer.
    const QString version = db.rows(QStringLiteral("select version()")).value(0);
    // Taken by value because the placeholders are filled in the loop's own copy.
    for (QString line : lines) {
        line = filled(line, connection).replace(QStringLiteral("%VERSION%"), version);
        QVERIFY2(result.out.contains(line), qPrintable(line + QStringLiteral("\n---\n") + result.out));
    }
    // Matches any TLS 1.x, as the exact version is agreed between client and server. The
    // successful rows on the TLS server all pass --ssl, so each must report encryption; the plain
    // server's row checks its own "sem criptografia" line instead.
    if (status == 0 && tlsServer)
        QVERIFY2(result.out.contains(QStringLiteral("conexão cifrada (TLSv1.")), qPrintable(result.out));
}

// The tests need no window, so the application object is made without GUI support. The moc output
// is included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestGerarNetwork)
#include "tst_gerarnetwork.moc"
