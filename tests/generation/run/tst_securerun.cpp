// A run against a server that requires TLS (the "erpdb_tls" fixture: a certificate of the
// fixture's own authority, require_secure_transport=ON) and against one without TLS: asked
// for TLS it writes what it writes on the plain server, over a session the client library
// says is encrypted; a CA of another authority, a certificate that does not name the host, a
// server in clear, a login without TLS each end the run as a failed connection, with the
// reason, before anything is read or written. A server in clear is left before the login.
#include "ErpTestDatabase.h"
#include "RunScenario.h"
#include "TlsRunData.h"

#include "database/ClientLibrary.h"
#include "run/RunSummary.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestSecureRun : public QObject {
    Q_OBJECT

private slots:
    void recordsOrRefusalUnderTls_data();
    void recordsOrRefusalUnderTls();
    void caPath_data();
    void caPath();
};

void TestSecureRun::recordsOrRefusalUnderTls_data() {
    QTest::addColumn<bool>("tlsServer");
    QTest::addColumn<bool>("tls");         // SSL
    QTest::addColumn<QString>("ca");       // SSL_CA: the fixture's extra that names it, or none
    QTest::addColumn<bool>("verifyName");  // SSL_VERIFICAR_NOME
    QTest::addColumn<QString>("host");     // HOST: the fixture's extra that names it; none: the server's own
    QTest::addColumn<QString>("password"); // SENHA; none: the fixture's
    QTest::addColumn<QString>("failure");  // the run's reason, %CA% the CA, %HOST% the host; empty: it runs

    const QString ownCa = QStringLiteral("QUARVEL_DB_SSL_CA");
    const QString otherCa = QStringLiteral("QUARVEL_DB_OTHER_CA");
    // The TLS server at an address its certificate (signed by its CA) does not carry.
    const QString wrongName = QStringLiteral("QUARVEL_DB_WRONG_NAME_HOST");
    const QString inClear = inClearRefusal();
    // clang-format off
    QTest::newRow("TLS server, no TLS: the server's reason") << true << false << "" << true << "" << ""
        << "Access denied for user '%USER%'@'127.0.0.1' (using password: YES)";
    QTest::newRow("TLS server, its CA: written as on the plain server") << true << true << ownCa << true << "" << ""
        << "";
    QTest::newRow("TLS server, no CA: encrypted unverified, written alike") << true << true << "" << true << "" << ""
        << "";
    QTest::newRow("TLS server, another authority's CA: refused") << true << true << otherCa << true << "" << ""
        << "o certificado do servidor não foi aceito pela autoridade de SSL_CA (%CA%): TLS/SSL error: ";
    QTest::newRow("TLS server, its CA, a name its certificate lacks: refused") << true << true << ownCa << true
        << wrongName << ""
        << "o certificado do servidor é da autoridade de SSL_CA (%CA%), mas não traz o nome pedido em HOST, "
           "\"%HOST%\" (SSL_VERIFICAR_NOME=S): pode ser outro servidor com um certificado da mesma autoridade. A "
           "biblioteca do cliente não diz que nomes o certificado traz; use em HOST o nome ou o endereço que o "
           "provedor dá ao servidor ou, se o servidor só é alcançado por um endereço que o certificado não traz, "
           "SSL_VERIFICAR_NOME=N (TLS/SSL error: Validation of SSL server certificate failed)";
    QTest::newRow("TLS server, its CA, a name its certificate lacks, name check off: written alike") << true << true
        << ownCa << false << wrongName << "" << "";
    QTest::newRow("TLS server, another authority's CA, name check off: still refused") << true << true << otherCa
        << false << "" << ""
        << "o certificado do servidor não foi aceito pela autoridade de SSL_CA (%CA%): TLS/SSL error: ";
    QTest::newRow("TLS server, its CA, wrong password: the server's reason, over TLS") << true << true << ownCa << true
        << "" << "errada" << "Access denied for user '%USER%'@'127.0.0.1' (using password: YES)";
    QTest::newRow("plain server, TLS with a CA: refused, not run in clear") << false << true << ownCa << true << ""
        << "" << inClear;
    QTest::newRow("plain server, TLS without a CA: refused, not run in clear") << false << true << "" << true << ""
        << "" << inClear;
    // A client that sent its login would hear the server refuse the password; this one leaves
    // at the server's greeting, which offers no TLS.
    QTest::newRow("plain server, TLS, wrong password: refused before the login") << false << true << "" << true
        << "" << "errada" << inClear;
    QTest::newRow("plain server, TLS with a CA, name check off, wrong password: refused before the login") << false
        << true << ownCa << false << "" << "errada" << inClear;
    // clang-format on
}

void TestSecureRun::recordsOrRefusalUnderTls() {
    QFETCH(bool, tlsServer);
    QFETCH(bool, tls);
    QFETCH(QString, ca);
    QFETCH(bool, verifyName);
    QFETCH(QString, host);
    QFETCH(QString, password);
    QFETCH(QString, failure);

    RunScenario plain(tlsRunNetwork());
    QVERIFY2(plain.isReady(), qPrintable(plain.error()));
    const QStringList expected = plain.run();
    QCOMPARE(expected.size(), 4);

    RunScenario scenario(tlsRunNetwork(), QDate(), tlsServer ? tlsFixtureServer() : fixtureServer());
    QVERIFY2(scenario.isReady(), qPrintable(scenario.error()));
    FakeRunWindow& window = scenario.window;
    window.networkSettings.tls = tls;
    window.networkSettings.caFile = ca.isEmpty() ? QString() : tlsFixtureValue(ca);
    window.networkSettings.verifyName = verifyName;
    QVERIFY(ca.isEmpty() || !window.networkSettings.caFile.isEmpty());
    if (!host.isEmpty())
        window.host = tlsFixtureValue(host);
    QVERIFY(host.isEmpty() || !window.host.isEmpty());
    if (!password.isEmpty())
        window.password = password;
    RunSummary summary;
    scenario.generator.setObserver(summary);
    const QStringList written = scenario.run();

    QVERIFY(window.messages.isEmpty());
    QSqlDatabase& con = scenario.generator.session().connection();
    if (failure.isEmpty()) {
        QCOMPARE(summary.outcome, RunSummary::Outcome::Completed);
        QCOMPARE(written, expected);
        QVERIFY(sessionIsEncrypted(con));
        return;
    }
    failure.replace(QStringLiteral("%USER%"), scenario.db.connection().user)
        .replace(QStringLiteral("%CA%"), window.networkSettings.caFile)
        .replace(QStringLiteral("%HOST%"), window.host);
    QCOMPARE(summary.outcome, RunSummary::Outcome::NotConnected);
    QVERIFY2(summary.failure.startsWith(failure), qPrintable(summary.failure));
    QVERIFY(written.isEmpty());
    QVERIFY(!con.isOpen());
    QCOMPARE(window.progressMaximums, QList<int>());
}

void TestSecureRun::caPath_data() {
    QTest::addColumn<QString>("folder"); // under a temporary folder, holding a copy of the CA as "ca 1.pem"

    QTest::newRow("a ';' that once started another option") << "a;SSL_CIPHER=NULL";
    QTest::newRow("a blank at the start and two in a row") << " dois  espaços";
    QTest::newRow("accents") << "certificação";
}

// The CA's path reaches the client library whole, whatever it holds: the run verifies the
// server against it, name included.
void TestSecureRun::caPath() {
    QFETCH(QString, folder);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkpath(folder));
    const QString ca = dir.filePath(folder + QStringLiteral("/ca 1.pem"));
    QVERIFY(QFile::copy(tlsFixtureValue(QStringLiteral("QUARVEL_DB_SSL_CA")), ca));

    RunScenario plain(tlsRunNetwork());
    QVERIFY2(plain.isReady(), qPrintable(plain.error()));
    const QStringList expected = plain.run();

    RunScenario scenario(tlsRunNetwork(), QDate(), tlsFixtureServer());
    QVERIFY2(scenario.isReady(), qPrintable(scenario.error()));
    scenario.window.networkSettings.tls = true;
    scenario.window.networkSettings.caFile = ca;
    RunSummary summary;
    scenario.generator.setObserver(summary);
    QCOMPARE(scenario.run(), expected);
    QVERIFY2(summary.outcome == RunSummary::Outcome::Completed, qPrintable(summary.failure));
}

QTEST_GUILESS_MAIN(TestSecureRun)
#include "tst_securerun.moc"
