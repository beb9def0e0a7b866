// A server that stops answering, in process: the run ends by itself once the server has sent
// nothing for TEMPO_LIMITE seconds, with the message that names the limit, by the road of a
// failed connection before the walk and of a failed statement during it; no message box
// holds it. A statement shorter than the limit is not cut, a longer one is. No member is ever
// half written, and a run after it leaves what an undisturbed run leaves. The network that
// stops is the relay frozen (DelayProxy, Linux only); the slow statements are SLEEP in a
// trigger and in the order selection.
#include "ErpTestDatabase.h"
#include "RunScenario.h"
#include "ServerSessions.h"
#include "SilenceNetwork.h"
#include "devsupport/DelayProxy.h"

#include "claim/RunGuard.h"
#include "core/Errors.h"
#include "database/DatabaseSession.h"
#include "database/ServerSilence.h"
#include "database/ServerStatementStop.h"
#include "run/GenerationRun.h"
#include "run/RunSummary.h"

#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

Q_DECLARE_METATYPE(RunClaim::Mechanism)

namespace {

// The order selection made slow: `grupo` becomes a view that sleeps `seconds` once per
// statement (materialised, over its one row).
QString slowSelection(double seconds) {
    return QStringLiteral("rename table grupo to grupo_base;\n"
                          "create algorithm=temptable view grupo as select * from grupo_base where sleep(%1) = 0;\n")
        .arg(seconds);
}

const QString FastSelection = QStringLiteral("drop view grupo;\nrename table grupo_base to grupo;\n");

// What an undisturbed run leaves on a database of its own loaded with the same script.
QStringList undisturbedRecords(const QString& script) {
    RunScenario clean(script);
    if (!clean.isReady())
        return {QStringLiteral("<%1>").arg(clean.error())};
    return clean.run();
}

// What the run says it cut on the server when it ended connection `id` there.
QString stoppedMessage(qint64 id, const QString& cut) {
    ServerStatementStop::Outcome stopped;
    stopped.result = ServerStatementStop::Result::Stopped;
    stopped.connectionId = id;
    return stopped.message(cut);
}

// Whether the server still has connection `id`.
bool onServer(ErpTestDatabase& db, qint64 id) {
    return db.rows(QStringLiteral("select count(*) from information_schema.processlist where id = %1").arg(id)) !=
           QStringList{QStringLiteral("0")};
}

} // namespace

class TestServerSilence : public QObject {
    Q_OBJECT

private slots:
    void relayFrozenMidWalk();
    void relayFrozenBeforeConnecting();
    void relayFrozenUnderTheClaim_data();
    void relayFrozenUnderTheClaim();
    void slowStatement_data();
    void slowStatement();
};

// The network stops in the middle of the walk: the next statement gets no answer, the run
// fails with the message that names the limit, shows no box, and closes nothing; the re-run
// after it leaves what an undisturbed run leaves.
void TestServerSilence::relayFrozenMidWalk() {
    const QString script = silenceNetwork();
    const QStringList expected = undisturbedRecords(script);
    RunScenario scenario(script);
    QVERIFY2(scenario.isReady(), qPrintable(scenario.error()));
    auto relay = std::make_unique<DelayProxy>(std::chrono::nanoseconds(0), scenario.db.connection().port);
    const int port = relay->startInBackground();
    QVERIFY2(port > 0, relay->error().c_str());

    FakeRunWindow& window = scenario.window;
    window.serverPort = ServerPort(port);
    window.networkSettings.timeoutSeconds = 2;
    // Batches of two orders: the network stops while the second batch's orders are let in,
    // after the first batch was written. The writes sent into the stopped network reach the
    // server when the relay goes (a network that comes back delivers them too), each member
    // still its own transaction; the fifth order's never leave.
    scenario.generator.setBatchOrders(2);
    window.onProcessEvents = [&] {
        if (window.eventsLetThrough == 3)
            relay->freeze();
    };
    RunSummary summary;
    scenario.generator.setObserver(summary);
    try {
        scenario.generator.ProcessaPedidos();
        QFAIL("the run went on without its server");
    } catch (const DatabaseError& error) {
        QCOMPARE(error.message(), serverSilenceMessage(2));
    }
    QCOMPARE(summary.outcome, RunSummary::Outcome::StatementFailed);
    // The log and the report name the order whose write was cut; the window keeps the words.
    QVERIFY2(summary.failure.startsWith(QStringLiteral("Pedido ")) &&
                 summary.failure.endsWith(QStringLiteral(": ") + serverSilenceMessage(2)),
             qPrintable(summary.failure));
    QVERIFY2(window.messages.isEmpty(), qPrintable(window.messages.join(u'\n')));
    QCOMPARE(window.closes, 0);
    // Its end on the server goes through the frozen network too: the run says it could not.
    const qint64 id = scenario.generator.session().serverConnection().id;
    QVERIFY2(
        summary.serverStop.startsWith(QStringLiteral("a geração não conseguiu encerrar no servidor uma gravação de "
                                                     "comissões (conexão %1): sem conexão para isso: ")
                                          .arg(id)),
        qPrintable(summary.serverStop));

    // The relay goes and the server sees the connection end; what it holds is what it
    // committed: whole records only, those of the first orders.
    relay.reset();
    QVERIFY(serverIsIdle(scenario.db));
    const QStringList left = scenario.db.commissions();
    QVERIFY2(onlyWholeRecords(left, expected), qPrintable(left.join(u'\n')));
    QVERIFY(left.size() < expected.size());

    window.serverPort = ServerPort(scenario.db.connection().port);
    window.onProcessEvents = nullptr;
    QCOMPARE(scenario.run(), expected);
}

// Frozen before the run connects: the server's greeting never comes, and the run ends as a
// failed connection does, without a word on the screen.
void TestServerSilence::relayFrozenBeforeConnecting() {
    RunScenario scenario(silenceNetwork());
    QVERIFY2(scenario.isReady(), qPrintable(scenario.error()));
    DelayProxy relay(std::chrono::nanoseconds(0), scenario.db.connection().port);
    const int port = relay.startInBackground();
    QVERIFY2(port > 0, relay.error().c_str());
    relay.freeze();

    FakeRunWindow& window = scenario.window;
    window.serverPort = ServerPort(port);
    window.networkSettings.timeoutSeconds = 2;
    RunSummary summary;
    scenario.generator.setObserver(summary);
    scenario.generator.ProcessaPedidos();

    QCOMPARE(summary.outcome, RunSummary::Outcome::NotConnected);
    QCOMPARE(summary.failure, serverSilenceMessage(2));
    QCOMPARE(summary.serverStop, QString()); // it never got a connection to stop
    QVERIFY(window.messages.isEmpty());
    QCOMPARE(window.progressMaximums, QList<int>());
    QCOMPARE(window.closes, 0);
    QVERIFY(scenario.db.commissions().isEmpty());
}

void TestServerSilence::relayFrozenUnderTheClaim_data() {
    QTest::addColumn<RunClaim::Mechanism>("mechanism");
    QTest::addColumn<QString>("cut"); // how the statement the client gave up on begins
    QTest::newRow("server lock") << RunClaim::Mechanism::ServerLock << QStringLiteral("SELECT GET_LOCK(");
    QTest::newRow("claim table: its question to the cluster")
        << RunClaim::Mechanism::ClaimTable << QStringLiteral("SET @quarvel_sync_wait");
}

// The network stops right after the run connects: the claim's first statement, run on the
// session's connection but not by the session, meets the silence as the session's own would,
// and the run knows the server may still hold what it was sent.
void TestServerSilence::relayFrozenUnderTheClaim() {
    QFETCH(RunClaim::Mechanism, mechanism);
    QFETCH(QString, cut);
    ErpTestDatabase db;
    QVERIFY2(db.isReady(), qPrintable(db.error()));
    DelayProxy relay(std::chrono::nanoseconds(0), db.connection().port);
    const int port = relay.startInBackground();
    QVERIFY2(port > 0, relay.error().c_str());
    ConnectionSettings settings = db.connection();
    settings.port = port;
    settings.network.timeoutSeconds = 2;
    DatabaseSession session;
    session.prepare(settings);
    QVERIFY2(session.open(), qPrintable(session.connectionFailure()));
    relay.freeze();

    RunGuard guard(session);
    guard.setMechanism(mechanism);
    try {
        guard.take();
        QFAIL("the claim was taken without its server");
    } catch (const DatabaseError& error) {
        QCOMPARE(error.message(), serverSilenceMessage(2));
    }
    QVERIFY(session.serverFellSilent());
    QVERIFY(session.abandonedOnServer());
    QVERIFY2(session.abandonedStatement().startsWith(cut), qPrintable(session.abandonedStatement()));
}

void TestServerSilence::slowStatement_data() {
    QTest::addColumn<QString>("slowness"); // the script that makes a statement slow
    QTest::addColumn<QString>("undo");     // and the one that makes it fast again
    QTest::addColumn<int>("limit");        // TEMPO_LIMITE
    QTest::addColumn<bool>("cut");
    QTest::addColumn<int>("outcome");  // RunSummary::Outcome when cut
    QTest::addColumn<QString>("what"); // what the run gave up on, in the operator's words, when cut

    const int notConnected = int(RunSummary::Outcome::NotConnected);
    const int statementFailed = int(RunSummary::Outcome::StatementFailed);
    // clang-format off
    QTest::newRow("order selection shorter than the limit") << slowSelection(1) << FastSelection << 5 << false << 0
        << QString();
    QTest::newRow("order selection longer than the limit: the road of no connection")
        << slowSelection(6) << FastSelection << 2 << true << notConnected << "a seleção dos pedidos do período";
    QTest::newRow("a member's insert shorter than the limit") << slowInsert(1) << fastInsert() << 5 << false << 0
        << QString();
    QTest::newRow("a member's insert longer than the limit: the road of a failed statement")
        << slowInsert(6) << fastInsert() << 2 << true << statementFailed << "uma gravação de comissões";
    // The orders before the last are committed and reported; the last one is cut whole.
    QTest::newRow("the last order's insert longer than the limit: the orders before it reported")
        << QStringLiteral("create trigger lento before insert on comissao_clie for each row begin if NEW.cliente = 50 "
                          "and NEW.movimento = 5 then do sleep(6); end if; end;\n")
        << fastInsert() << 2 << true << statementFailed << "uma gravação de comissões";
    // clang-format on
}

// The time-out bounds each wait for the server, a statement the server works on included:
// shorter, the run is as usual; longer, it is cut, by the road of the statement it cut, and
// ended on the server before the run reports.
void TestServerSilence::slowStatement() {
    QFETCH(QString, slowness);
    QFETCH(QString, undo);
    QFETCH(int, limit);
    QFETCH(bool, cut);
    QFETCH(int, outcome);
    QFETCH(QString, what);

    const QStringList expected = undisturbedRecords(silenceNetwork());
    RunScenario scenario(silenceNetwork() + slowness);
    QVERIFY2(scenario.isReady(), qPrintable(scenario.error()));
    scenario.window.networkSettings.timeoutSeconds = limit;
    RunSummary summary;
    scenario.generator.setObserver(summary);
    try {
        scenario.generator.ProcessaPedidos();
    } catch (const DatabaseError& error) {
        QCOMPARE(error.message(), serverSilenceMessage(limit));
    }
    QVERIFY(scenario.window.messages.isEmpty());
    const qint64 id = scenario.generator.session().serverConnection().id;
    if (!cut) {
        QCOMPARE(summary.outcome, RunSummary::Outcome::Completed);
        QCOMPARE(summary.serverStop, QString());
        QCOMPARE(scenario.db.commissions(), expected);
        return;
    }
    QCOMPARE(int(summary.outcome), outcome);
    QVERIFY2(summary.failure.endsWith(serverSilenceMessage(limit)), qPrintable(summary.failure));
    QVERIFY2(summary.failure.startsWith(QStringLiteral("Pedido ")) || summary.failure == serverSilenceMessage(limit),
             qPrintable(summary.failure));
    // The statement the server still slept in is gone from it when the run reports.
    QCOMPARE(summary.serverStop, stoppedMessage(id, what));
    QVERIFY(!onServer(scenario.db, id));

    // The member whose replace the client gave up on: once the server has done with it, its
    // transaction is whole or absent, never half.
    QVERIFY(serverIsIdle(scenario.db));
    const QStringList left = scenario.db.commissions();
    QVERIFY2(onlyWholeRecords(left, expected), qPrintable(left.join(u'\n')));
    qInfo("left after the cut: %lld of %lld records", qlonglong(left.size()), qlonglong(expected.size()));
    // What the run reported written is what the table holds: nothing of the cut run committed
    // behind its report.
    int reported = 0;
    for (const auto& kind : summary.byKind)
        reported += kind.records;
    QCOMPARE(reported, int(left.size()));
    QVERIFY2(scenario.db.run(undo), qPrintable(scenario.db.error()));
    scenario.window.networkSettings.timeoutSeconds = 0;
    QCOMPARE(scenario.run(), expected);
}

QTEST_GUILESS_MAIN(TestServerSilence)
#include "tst_serversilence.moc"
