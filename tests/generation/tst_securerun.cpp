// A run against a server that requires TLS (the "erpdb_tls" fixture: a certificate of the
// fixture's own authority, require_secure_transport=ON) and against one without TLS: asked
// for TLS it writes what it writes on the plain server, over a session the client library
// says is encrypted; a CA of another authority, a server in clear, a login without TLS each
// end the run as a failed connection, with the reason, before anything is read or written.
#include "ErpTestDatabase.h"
#include "RunScenario.h"
#include "TlsRunData.h"

#include "ClientLibrary.h"
#include "RunSummary.h"

#include <QtTest>

class TestSecureRun : public QObject {
    Q_OBJECT

private slots:
    void run_data();
    void run();
};

void TestSecureRun::run_data() {
    QTest::addColumn<bool>("tlsServer");
    QTest::addColumn<bool>("tls");        // SSL
    QTest::addColumn<QString>("ca");      // SSL_CA: the fixture's extra that names it, or none
    QTest::addColumn<QString>("failure"); // the run's reason, %CA% the CA; empty: it runs

    const QString ownCa = QStringLiteral("QUARVEL_DB_SSL_CA");
    const QString otherCa = QStringLiteral("QUARVEL_DB_OTHER_CA");
    const QString inClear = inClearRefusal();
    // clang-format off
    QTest::newRow("TLS server, no TLS: the server's reason") << true << false << ""
        << "Access denied for user '%USER%'@'127.0.0.1' (using password: YES)";
    QTest::newRow("TLS server, its CA: written as on the plain server") << true << true << ownCa << "";
    QTest::newRow("TLS server, no CA: encrypted unverified, written alike") << true << true << "" << "";
    QTest::newRow("TLS server, another authority's CA: refused") << true << true << otherCa
        << "o certificado do servidor não foi aceito pela autoridade de SSL_CA (%CA%): TLS/SSL error: ";
    QTest::newRow("plain server, TLS with a CA: refused, not run in clear") << false << true << ownCa << inClear;
    QTest::newRow("plain server, TLS without a CA: refused, not run in clear") << false << true << "" << inClear;
    // clang-format on
}

void TestSecureRun::run() {
    QFETCH(bool, tlsServer);
    QFETCH(bool, tls);
    QFETCH(QString, ca);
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
    QVERIFY(ca.isEmpty() || !window.networkSettings.caFile.isEmpty());
    RunSummary summary;
    scenario.generator.setObserver(summary);
    const QStringList written = scenario.run();

    if (!ca.isEmpty() && summary.failure.contains(wineCannotVerify()))
        QSKIP("this wine cannot verify against a CA file (CertCreateCertificateChainEngine)");
    QVERIFY(window.messages.isEmpty());
    QSqlDatabase& con = scenario.generator.session().connection();
    if (failure.isEmpty()) {
        QCOMPARE(summary.outcome, RunSummary::Outcome::Completed);
        QCOMPARE(written, expected);
        QVERIFY(sessionIsEncrypted(con));
        return;
    }
    failure.replace(QStringLiteral("%USER%"), scenario.db.connection().user)
        .replace(QStringLiteral("%CA%"), window.networkSettings.caFile);
    QCOMPARE(summary.outcome, RunSummary::Outcome::NotConnected);
    QVERIFY2(summary.failure.startsWith(failure), qPrintable(summary.failure));
    QVERIFY(written.isEmpty());
    QVERIFY(!con.isOpen());
    QCOMPARE(window.progressMaximums, QList<int>());
}

QTEST_GUILESS_MAIN(TestSecureRun)
#include "tst_securerun.moc"
