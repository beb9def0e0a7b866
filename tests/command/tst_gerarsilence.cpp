// quarvel-gerar as a process when the network stops answering (the relay frozen, Linux only)
// or a statement outlasts TEMPO_LIMITE: it ends by itself, exit 3 before the walk and 5
// during it, with the message that names the limit on standard error and in the log; no
// member is half written, and the run after it leaves what an undisturbed run leaves.
#include "ErpTestDatabase.h"
#include "GerarProcess.h"
#include "ServerSessions.h"
#include "SilenceNetwork.h"
#include "devsupport/DelayProxy.h"

#include "database/ServerSilence.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The test ERP.INI in `dir` for `connection`'s database reached through `port`, TEMPO_LIMITE
// `limit`; its path.
QString settings(const QTemporaryDir& dir, ConnectionSettings connection, int port, int limit) {
    connection.port = port;
    return writeSettings(dir.path(), connection, {QStringLiteral("TEMPO_LIMITE=%1").arg(limit)});
}

// An undisturbed quarvel-gerar on `connection`'s database; its exit status.
int undisturbedStatus(const ConnectionSettings& connection, int limit) {
    QTemporaryDir dir;
    return runGerar({QStringLiteral("--ini"), settings(dir, connection, connection.port, limit)}).status;
}

} // namespace

class TestGerarSilence : public QObject {
    Q_OBJECT

private slots:
    void frozen_data();
    void frozen();
};

void TestGerarSilence::frozen_data() {
    QTest::addColumn<bool>("midWalk"); // frozen while member 50's first record is written; else from the start
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("road"); // what standard error says before the message

    QTest::newRow("frozen mid-walk: a failed statement, 5") << true << 5 << "A geração parou: ";
    QTest::newRow("frozen before connecting: no connection, 3") << false << 3 << "Sem conexão com o servidor: ";
}

void TestGerarSilence::frozen() {
    QFETCH(bool, midWalk);
    QFETCH(int, status);
    QFETCH(QString, road);

    ErpTestDatabase clean;
    QVERIFY2(clean.isReady() && clean.run(silenceNetwork()), qPrintable(clean.error()));
    QCOMPARE(undisturbedStatus(clean.connection(), 300), 0);
    const QStringList expected = clean.commissions();
    QCOMPARE(expected.size(), 15);

    ErpTestDatabase db;
    // Member 50's insert waits a second on the server: time for the test to see it there.
    QVERIFY2(db.isReady() && db.run(silenceNetwork() + slowInsert(1)), qPrintable(db.error()));
    auto relay = std::make_unique<DelayProxy>(std::chrono::nanoseconds(0), db.connection().port);
    const int port = relay->startInBackground();
    QVERIFY2(port > 0, relay->error().c_str());
    if (!midWalk)
        relay->freeze();
    const int limit = 3;
    QTemporaryDir dir;
    QProcess gerar;
    startGerar(gerar, {QStringLiteral("--ini"), settings(dir, db.connection(), port, limit)});
    if (midWalk) {
        const QString sleeping = QStringLiteral("select count(*) from information_schema.processlist where db = '%1' "
                                                "and state = 'User sleep'")
                                     .arg(db.connection().database);
        QVERIFY(QTest::qWaitFor([&] { return db.rows(sleeping).value(0) != QLatin1String("0"); }, 60000));
        relay->freeze();
    }
    const CommandResult result = finishGerar(gerar);
    QVERIFY2(result.status == status, qPrintable(result.err));
    QVERIFY2(result.err.contains(road + serverSilenceMessage(limit) + u'\n'), qPrintable(result.err));
    const QString log = readRunLog(dir.path());
    QVERIFY2(log.contains(serverSilenceMessage(limit)), qPrintable(log));

    // The server's side ends with the relay: whole records only, and the run after it puts
    // everything right.
    relay.reset();
    QVERIFY(serverIsIdle(db));
    const QStringList left = db.commissions();
    QVERIFY2(onlyWholeRecords(left, expected), qPrintable(left.join(u'\n')));
    QVERIFY(db.run(fastInsert()));
    QCOMPARE(undisturbedStatus(db.connection(), limit), 0);
    QCOMPARE(db.commissions(), expected);
}

QTEST_GUILESS_MAIN(TestGerarSilence)
#include "tst_gerarsilence.moc"
