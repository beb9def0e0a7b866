// A server that stops answering, in process: the run ends by itself once the server has sent
// nothing for TEMPO_LIMITE seconds, with the message that names the limit, by the road of a
// failed connection before the walk and of a failed statement during it; no message box
// holds it. A statement shorter than the limit is not cut, a longer one is. No member is ever
// half written, and a run after it leaves what an undisturbed run leaves. The network that
// stops is the relay frozen (DelayProxy, Linux only); the slow statements are SLEEP in a
// trigger and in the order selection.
#include "DelayProxy.h"
#include "ErpTestDatabase.h"
#include "RunScenario.h"

#include "Errors.h"
#include "GenerationRun.h"
#include "RunSummary.h"
#include "ServerSilence.h"

#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

namespace {

// Three levels up from buyer 100 (sponsors 50, 20, 10), one commission group, five orders of
// this month: every order pays three members.
const QString Network = QStringLiteral(R"(
insert into nivel_comissao (nivel, percentual, comissaoporvalor) values (1, 10, 0), (2, 5, 0), (3, 2, 0);
insert into grupo (codigo, descricao, geracomissao) values (1, 'comissiona', 'S');
insert into produto (codigo, descricao, grupo) values (10, 'kit', 1);
insert into cliente (codigo, razao, cliente, ativo, compra_minima) values (10, 'topo', 0, 'S', 0);
insert into cliente (codigo, razao, cliente, ativo, compra_minima) values (20, 'meio', 10, 'S', 0);
insert into cliente (codigo, razao, cliente, ativo, compra_minima) values (50, 'patrocinador', 20, 'S', 0);
insert into cliente (codigo, razao, cliente, ativo, compra_minima) values (100, 'comprador', 50, 'S', 0);
)");

QString orders() {
    QString script = Network;
    for (int codigo = 1; codigo <= 5; ++codigo)
        script += QStringLiteral("insert into pedido (codigo, cliente, data, data_encerrado, status, perccomissao, "
                                 "tipomovimento, soma) values (%1, 100, curdate(), curdate(), 'F', 50, 1, 100);\n"
                                 "insert into items_pedido (pedido, produto, total) values (%1, 10, %2);\n")
                      .arg(codigo)
                      .arg(100 * codigo);
    return script;
}

// The order selection made slow: `grupo` becomes a view that sleeps `seconds` once per
// statement (materialised, over its one row).
QString slowSelection(double seconds) {
    return QStringLiteral("rename table grupo to grupo_base;\n"
                          "create algorithm=temptable view grupo as select * from grupo_base where sleep(%1) = 0;\n")
        .arg(seconds);
}

const QString FastSelection = QStringLiteral("drop view grupo;\nrename table grupo_base to grupo;\n");

// The insert of member 50's records made slow.
QString slowInsert(double seconds) {
    return QStringLiteral("create trigger lento before insert on comissao_clie for each row "
                          "begin if NEW.cliente = 50 then do sleep(%1); end if; end;\n")
        .arg(seconds);
}

const QString FastInsert = QStringLiteral("drop trigger lento;\n");

// What an undisturbed run leaves on a database of its own loaded with the same script.
QStringList undisturbedRecords(const QString& script) {
    RunScenario clean(script);
    if (!clean.isReady())
        return {QStringLiteral("<%1>").arg(clean.error())};
    return clean.run();
}

// Whether every record of `records` is one of `complete`: nothing half written, nothing else.
bool onlyWholeRecords(const QStringList& records, const QStringList& complete) {
    for (const QString& record : records) {
        if (!complete.contains(record))
            return false;
    }
    return true;
}

// Waits until no statement of the test's database runs on the server any more (one the
// client gave up on may still be sleeping there).
bool serverIsIdle(ErpTestDatabase& db) {
    const QString busy = QStringLiteral("select count(*) from information_schema.processlist where db = '%1' and "
                                        "command = 'Query' and id <> connection_id()")
                             .arg(db.connection().database);
    return QTest::qWaitFor([&] { return db.rows(busy).value(0) == QLatin1String("0"); }, 60000);
}

} // namespace

class TestServerSilence : public QObject {
    Q_OBJECT

private slots:
    void relayFrozenMidWalk();
    void relayFrozenBeforeConnecting();
    void slowStatement_data();
    void slowStatement();
};

// The network stops in the middle of the walk: the next statement gets no answer, the run
// fails with the message that names the limit, shows no box, and closes nothing; the re-run
// after it leaves what an undisturbed run leaves.
void TestServerSilence::relayFrozenMidWalk() {
    const QString script = orders();
    const QStringList expected = undisturbedRecords(script);
    RunScenario scenario(script);
    QVERIFY2(scenario.isReady(), qPrintable(scenario.error()));
    auto relay = std::make_unique<DelayProxy>(std::chrono::nanoseconds(0), scenario.db.connection().port);
    const int port = relay->startInBackground();
    QVERIFY2(port > 0, relay->error().c_str());

    FakeRunWindow& window = scenario.window;
    window.serverPort = ServerPort(port);
    window.networkSettings.timeoutSeconds = 2;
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
    QCOMPARE(summary.failure, serverSilenceMessage(2));
    QVERIFY2(window.messages.isEmpty(), qPrintable(window.messages.join(u'\n')));
    QCOMPARE(window.closes, 0);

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
    RunScenario scenario(orders());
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
    QVERIFY(window.messages.isEmpty());
    QCOMPARE(window.progressMaximums, QList<int>());
    QCOMPARE(window.closes, 0);
    QVERIFY(scenario.db.commissions().isEmpty());
}

void TestServerSilence::slowStatement_data() {
    QTest::addColumn<QString>("slowness"); // the script that makes a statement slow
    QTest::addColumn<QString>("undo");     // and the one that makes it fast again
    QTest::addColumn<int>("limit");        // TEMPO_LIMITE
    QTest::addColumn<bool>("cut");
    QTest::addColumn<int>("outcome"); // RunSummary::Outcome when cut

    const int notConnected = int(RunSummary::Outcome::NotConnected);
    const int statementFailed = int(RunSummary::Outcome::StatementFailed);
    // clang-format off
    QTest::newRow("order selection shorter than the limit") << slowSelection(1) << FastSelection << 5 << false << 0;
    QTest::newRow("order selection longer than the limit: the road of no connection")
        << slowSelection(6) << FastSelection << 2 << true << notConnected;
    QTest::newRow("a member's insert shorter than the limit") << slowInsert(1) << FastInsert << 5 << false << 0;
    QTest::newRow("a member's insert longer than the limit: the road of a failed statement")
        << slowInsert(6) << FastInsert << 2 << true << statementFailed;
    // clang-format on
}

// The time-out bounds each wait for the server, a statement the server works on included:
// shorter, the run is as usual; longer, it is cut, by the road of the statement it cut.
void TestServerSilence::slowStatement() {
    QFETCH(QString, slowness);
    QFETCH(QString, undo);
    QFETCH(int, limit);
    QFETCH(bool, cut);
    QFETCH(int, outcome);

    const QStringList expected = undisturbedRecords(orders());
    RunScenario scenario(orders() + slowness);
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
    if (!cut) {
        QCOMPARE(summary.outcome, RunSummary::Outcome::Completed);
        QCOMPARE(scenario.db.commissions(), expected);
        return;
    }
    QCOMPARE(int(summary.outcome), outcome);
    QCOMPARE(summary.failure, serverSilenceMessage(limit));

    // The member whose replace the client gave up on: once the server has done with it, its
    // transaction is whole or absent, never half.
    QVERIFY(serverIsIdle(scenario.db));
    const QStringList left = scenario.db.commissions();
    QVERIFY2(onlyWholeRecords(left, expected), qPrintable(left.join(u'\n')));
    qInfo("left after the cut: %lld of %lld records", qlonglong(left.size()), qlonglong(expected.size()));
    QVERIFY2(scenario.db.run(undo), qPrintable(scenario.db.error()));
    scenario.window.networkSettings.timeoutSeconds = 0;
    QCOMPARE(scenario.run(), expected);
}

QTEST_GUILESS_MAIN(TestServerSilence)
#include "tst_serversilence.moc"
