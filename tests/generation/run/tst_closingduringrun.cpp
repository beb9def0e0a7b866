// The ERP's closing beside a run: the closing turns a member's open level record into a closed
// one (a) after the run read that none was closed and before it writes, (b) while the member's
// transaction waits on the closing's lock, or (c) after the member's write. Whatever the moment,
// step by step or by batches, under REPEATABLE READ or READ COMMITTED, a key never holds a
// closed and an open record, and the run's figures tell a record closed under it apart. A
// preview counts by the same rule, and a rerun changes nothing.
#include "ClosingHook.h"
#include "ClosingThatWaits.h"
#include "ErpClosing.h"
#include "ErpTestDatabase.h"
#include "OwnConnection.h"
#include "RunScenario.h"

#include "run/RunSummary.h"
#include "runlog/RunFigures.h"

#include <QtTest>
#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

using namespace ErpClosing;

namespace {

enum class Moment { BeforeWrite, WhileWriteWaits, AfterWrite };
enum class Isolation { RepeatableRead, ReadCommitted };
// What the ERP does to sponsor 50's key on order 3: closes its open record, or (the key holding
// none) inserts a closed record of its own.
enum class Act { CloseOpenRecord, InsertClosedRecord };

ConnectionSettings serverOf(Isolation isolation) {
    return isolation == Isolation::ReadCommitted ? readCommittedFixtureServer() : fixtureServer();
}

} // namespace

Q_DECLARE_METATYPE(Moment)
Q_DECLARE_METATYPE(Isolation)
Q_DECLARE_METATYPE(Act)

class TestClosingDuringRun : public QObject {
    Q_OBJECT

private slots:
    void neverPaidTwice_data();
    void neverPaidTwice();
    void closedRecordInsertedUnderTheWriteWaits_data();
    void closedRecordInsertedUnderTheWriteWaits();
    void previewCountsByTheSameRule_data();
    void previewCountsByTheSameRule();
};

void TestClosingDuringRun::neverPaidTwice_data() {
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<Act>("act");
    QTest::addColumn<Moment>("moment");
    QTest::addColumn<int>("batchOrders"); // 0: step by step
    QTest::addColumn<Isolation>("isolation");
    QTest::addColumn<QStringList>("order3");  // sponsor 50's records of order 3 and the kind afterwards
    QTest::addColumn<int>("closedDuringRun"); // the run's figure
    QTest::addColumn<int>("recordsLeft");     // records of the kind the run wrote

    const QList<QPair<const char*, Isolation>> isolations{{"repeatable read", Isolation::RepeatableRead},
                                                          {"read committed", Isolation::ReadCommitted}};
    const QList<QPair<const char*, int>> roads{{"step by step", 0}, {"by batches", 100}};
    for (const QString& tipo : {QStringLiteral("PEDIDO"), QStringLiteral("BONIFICACAO")}) {
        for (const auto& [isolationName, isolation] : isolations) {
            for (const auto& [roadName, batchOrders] : roads) {
                const QString suffix =
                    QStringLiteral(" (%1, %2, %3)").arg(tipo, QLatin1String(roadName), QLatin1String(isolationName));
                // The earlier run's record, closed by the ERP, stays alone: no new open record.
                QTest::addRow("closed between read and write%s", qPrintable(suffix))
                    << tipo << Act::CloseOpenRecord << Moment::BeforeWrite << batchOrders << isolation
                    << QStringList{"F|99"} << 1 << 4;
                QTest::addRow("closed while the write waits%s", qPrintable(suffix))
                    << tipo << Act::CloseOpenRecord << Moment::WhileWriteWaits << batchOrders << isolation
                    << QStringList{"F|99"} << 1 << 4;
                // The new record took the earlier one's place and is the one the ERP closed.
                QTest::addRow("closed after the write%s", qPrintable(suffix))
                    << tipo << Act::CloseOpenRecord << Moment::AfterWrite << batchOrders << isolation
                    << QStringList{"F|30"} << 0 << 5;
                // A closed record the ERP inserts, committed before the member's transaction or
                // while the transaction's lock read waits on it, stops the write as well.
                QTest::addRow("closed record inserted between read and write%s", qPrintable(suffix))
                    << tipo << Act::InsertClosedRecord << Moment::BeforeWrite << batchOrders << isolation
                    << QStringList{"F|77"} << 1 << 4;
                QTest::addRow("closed record inserted while the write waits%s", qPrintable(suffix))
                    << tipo << Act::InsertClosedRecord << Moment::WhileWriteWaits << batchOrders << isolation
                    << QStringList{"F|77"} << 1 << 4;
            }
        }
    }
}

void TestClosingDuringRun::neverPaidTwice() {
    QFETCH(QString, tipo);
    QFETCH(Act, act);
    QFETCH(Moment, moment);
    QFETCH(int, batchOrders);
    QFETCH(Isolation, isolation);
    QFETCH(QStringList, order3);
    QFETCH(int, closedDuringRun);
    QFETCH(int, recordsLeft);
    const bool bonus = tipo == QLatin1String("BONIFICACAO");

    const ConnectionSettings server = serverOf(isolation);
    if (server.host.isEmpty())
        QFAIL("the test server is not there");
    QString script = network(tipo);
    if (act == Act::InsertClosedRecord)
        script += QStringLiteral("delete from comissao_clie where movimento = 3;\n");
    RunScenario scenario(script, Today, server);
    QVERIFY2(scenario.isReady(), qPrintable(scenario.error()));
    scenario.generator.setBatchOrders(batchOrders);
    scenario.window.setBaseDate(PeriodStart);

    OwnConnection erp(scenario.db.connection());
    QVERIFY2(erp.isOpen(), qPrintable(erp.error()));
    const QString erpStatement = act == Act::InsertClosedRecord ? closedRecordInserted(tipo) : closing(tipo);
    ClosingThatWaits waiting(scenario.db.connection(), erpStatement);
    const std::function<QString()> close = [&] {
        return moment == Moment::WhileWriteWaits ? waiting.start() : erp.value(erpStatement);
    };
    ClosingHook figures(scenario, batchOrders,
                        moment == Moment::AfterWrite ? ClosingHook::Moment::AfterWrite
                                                     : ClosingHook::Moment::BetweenReadAndWrite,
                        close, tipo);

    scenario.run();
    QVERIFY2(figures.fired, "the closing never ran");
    QCOMPARE(figures.error, QString());
    if (moment == Moment::WhileWriteWaits)
        QCOMPARE(waiting.outcome(), QString());

    QCOMPARE(keysPaidTwice(scenario.db), QStringList());
    QCOMPARE(closedOrderRecords(scenario.db, tipo), order3);
    QCOMPARE(figures.outcome, RunSummary::Outcome::Completed);
    QCOMPARE(figures.byKind.value(tipo).records, recordsLeft);
    QCOMPARE(bonus ? figures.closedBonusesDuringRun : figures.closedDuringRun, closedDuringRun);
    QCOMPARE(bonus ? figures.closedBonusesKept : figures.closedRecordsKept, closedDuringRun);
    QCOMPARE(bonus ? figures.closedRecordsKept : figures.closedBonusesKept, 0);
    QVERIFY(figures.checkFailures.isEmpty() && figures.removalFailures.isEmpty());
    const QString start = bonus ? QStringLiteral("Bonificações passadas por registro fechado")
                                : QStringLiteral("Membros passados por registro fechado");
    const QString closedLine =
        start + QStringLiteral(": %1").arg(closedDuringRun) +
        (closedDuringRun > 0 ? QStringLiteral(" (registros fechados durante a geração: 1)") : QString());
    const QStringList lines = runFigureLines(figures, QString());
    const auto line =
        std::find_if(lines.cbegin(), lines.cend(), [&](const QString& text) { return text.startsWith(start); });
    QVERIFY(line != lines.cend());
    QCOMPARE(*line, closedLine);

    // A rerun leaves the same records: nothing closed is touched, nothing is paid twice.
    const QStringList afterFirstRun = scenario.db.commissions();
    RunSummary rerun;
    scenario.generator.setObserver(rerun);
    QCOMPARE(scenario.run(), afterFirstRun);
    QCOMPARE(bonus ? rerun.closedBonusesKept : rerun.closedRecordsKept, 1);
    QCOMPARE(rerun.closedDuringRun + rerun.closedBonusesDuringRun, 0);
}

void TestClosingDuringRun::closedRecordInsertedUnderTheWriteWaits_data() {
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<int>("batchOrders");
    for (const QString& tipo : {QStringLiteral("PEDIDO"), QStringLiteral("BONIFICACAO")}) {
        QTest::addRow("%s, step by step", qPrintable(tipo)) << tipo << 0;
        QTest::addRow("%s, by batches", qPrintable(tipo)) << tipo << 100;
    }
}

// On a server whose sessions run at READ COMMITTED, the ERP inserts a closed record of the key
// while the member's transaction is under way, after its lock read found none: the lock read
// held the key's gap, so the ERP's insert waits for the run's commit (here: gives up), and no
// closed record goes in before the open one that the lock read allowed.
void TestClosingDuringRun::closedRecordInsertedUnderTheWriteWaits() {
    QFETCH(QString, tipo);
    QFETCH(int, batchOrders);

    const ConnectionSettings server = readCommittedFixtureServer();
    if (server.host.isEmpty())
        QFAIL("the test server is not there");
    // The member's insert dwells in a trigger of the ERP for two seconds, its lock read done.
    const QString dwell = QStringLiteral("create trigger demora before insert on comissao_clie for each row begin if "
                                         "new.status = 'A' and new.movimento = 3 and new.cliente = 50 and new.tipo = "
                                         "'%1' then set @demora = sleep(2); end if; end;\n")
                              .arg(tipo);
    RunScenario scenario(network(tipo) + QStringLiteral("delete from comissao_clie where movimento = 3;\n") + dwell,
                         Today, server);
    QVERIFY2(scenario.isReady(), qPrintable(scenario.error()));
    scenario.generator.setBatchOrders(batchOrders);
    scenario.window.setBaseDate(PeriodStart);

    // Once the member's insert dwells in the trigger, the ERP inserts, waiting at most a second.
    QString inserted = QStringLiteral("never ran");
    std::thread erp;
    ClosingHook figures(
        scenario, batchOrders, ClosingHook::Moment::BetweenReadAndWrite,
        [&] {
            erp = std::thread([&] {
                OwnConnection own(scenario.db.connection());
                if (!own.isOpen()) {
                    inserted = own.error();
                    return;
                }
                own.value(QStringLiteral("set session innodb_lock_wait_timeout = 1"));
                const QString dwelling =
                    QStringLiteral("select count(*) from information_schema.processlist where db = database() and "
                                   "state = 'User sleep'");
                for (int tries = 0; tries < 200 && own.value(dwelling) == QLatin1String("0"); ++tries)
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                inserted = own.value(closedRecordInserted(tipo));
            });
            return QString();
        },
        tipo);

    scenario.run();
    if (erp.joinable())
        erp.join();
    QVERIFY2(figures.fired, "the ERP never inserted");
    QVERIFY2(inserted.startsWith(QLatin1String("ERROR 1205")), qPrintable(inserted));
    QCOMPARE(figures.outcome, RunSummary::Outcome::Completed);
    QCOMPARE(keysPaidTwice(scenario.db), QStringList());
    QCOMPARE(closedOrderRecords(scenario.db, tipo), QStringList{"A|30"});
}

void TestClosingDuringRun::previewCountsByTheSameRule_data() {
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<int>("batchOrders");
    for (const QString& tipo : {QStringLiteral("PEDIDO"), QStringLiteral("BONIFICACAO")}) {
        QTest::addRow("%s, step by step", qPrintable(tipo)) << tipo << 0;
        QTest::addRow("%s, by batches", qPrintable(tipo)) << tipo << 100;
    }
}

// The preview reads, between its read of the closed records and its count, a record the ERP has
// just closed: it counts the member as a run would, passed over, and writes nothing.
void TestClosingDuringRun::previewCountsByTheSameRule() {
    QFETCH(QString, tipo);
    QFETCH(int, batchOrders);
    const bool bonus = tipo == QLatin1String("BONIFICACAO");

    RunScenario scenario(network(tipo), Today);
    QVERIFY2(scenario.isReady(), qPrintable(scenario.error()));
    scenario.generator.setBatchOrders(batchOrders);
    scenario.generator.setPreview(true);
    scenario.window.setBaseDate(PeriodStart);
    OwnConnection erp(scenario.db.connection());
    QVERIFY2(erp.isOpen(), qPrintable(erp.error()));
    ClosingHook figures(
        scenario, batchOrders, ClosingHook::Moment::BetweenReadAndWrite, [&] { return erp.value(closing(tipo)); },
        tipo);

    const QStringList before = scenario.db.commissions();
    scenario.run();
    QVERIFY2(figures.fired, "the closing never ran");
    QCOMPARE(figures.error, QString());

    QCOMPARE(figures.outcome, RunSummary::Outcome::Completed);
    QCOMPARE(figures.byKind.value(tipo).records, 4);
    QCOMPARE(figures.replacedByKind.value(tipo), 4);
    QCOMPARE(bonus ? figures.closedBonusesKept : figures.closedRecordsKept, 1);
    QCOMPARE(bonus ? figures.closedBonusesDuringRun : figures.closedDuringRun, 1);
    // Only the closing changed the table.
    QCOMPARE(keysPaidTwice(scenario.db), QStringList());
    QCOMPARE(closedOrderRecords(scenario.db, tipo), QStringList{"F|99"});
    QCOMPARE(scenario.db.commissions().size(), before.size());
}

QTEST_GUILESS_MAIN(TestClosingDuringRun)
#include "tst_closingduringrun.moc"
