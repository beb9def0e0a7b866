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
#include <functional>

using namespace ErpClosing;

namespace {

enum class Moment { BeforeWrite, WhileWriteWaits, AfterWrite };
enum class Isolation { RepeatableRead, ReadCommitted };

ConnectionSettings serverOf(Isolation isolation) {
    return isolation == Isolation::ReadCommitted ? readCommittedFixtureServer() : fixtureServer();
}

} // namespace

Q_DECLARE_METATYPE(Moment)
Q_DECLARE_METATYPE(Isolation)

class TestClosingDuringRun : public QObject {
    Q_OBJECT

private slots:
    void neverPaidTwice_data();
    void neverPaidTwice();
    void previewCountsByTheSameRule_data();
    void previewCountsByTheSameRule();
};

void TestClosingDuringRun::neverPaidTwice_data() {
    QTest::addColumn<Moment>("moment");
    QTest::addColumn<int>("batchOrders"); // 0: step by step
    QTest::addColumn<Isolation>("isolation");
    QTest::addColumn<QStringList>("order3");   // sponsor 50's records of order 3 afterwards
    QTest::addColumn<int>("closedDuringRun");  // the run's figure
    QTest::addColumn<int>("levelRecordsLeft"); // "PEDIDO" records the run wrote

    const QList<QPair<const char*, Isolation>> isolations{{"repeatable read", Isolation::RepeatableRead},
                                                          {"read committed", Isolation::ReadCommitted}};
    const QList<QPair<const char*, int>> roads{{"step by step", 0}, {"by batches", 100}};
    for (const auto& [isolationName, isolation] : isolations) {
        for (const auto& [roadName, batchOrders] : roads) {
            const QString suffix =
                QStringLiteral(", %1, %2").arg(QLatin1String(roadName), QLatin1String(isolationName));
            // The earlier run's record, closed by the ERP, stays alone: no new open record.
            QTest::addRow("closed between read and write%s", qPrintable(suffix))
                << Moment::BeforeWrite << batchOrders << isolation << QStringList{"F|99"} << 1 << 4;
            QTest::addRow("closed while the write waits%s", qPrintable(suffix))
                << Moment::WhileWriteWaits << batchOrders << isolation << QStringList{"F|99"} << 1 << 4;
            // The new record took the earlier one's place and is the one the ERP closed.
            QTest::addRow("closed after the write%s", qPrintable(suffix))
                << Moment::AfterWrite << batchOrders << isolation << QStringList{"F|30"} << 0 << 5;
        }
    }
}

void TestClosingDuringRun::neverPaidTwice() {
    QFETCH(Moment, moment);
    QFETCH(int, batchOrders);
    QFETCH(Isolation, isolation);
    QFETCH(QStringList, order3);
    QFETCH(int, closedDuringRun);
    QFETCH(int, levelRecordsLeft);

    const ConnectionSettings server = serverOf(isolation);
    if (server.host.isEmpty())
        QFAIL("the test server is not there");
    RunScenario scenario(network(), Today, server);
    QVERIFY2(scenario.isReady(), qPrintable(scenario.error()));
    scenario.generator.setBatchOrders(batchOrders);
    scenario.window.setBaseDate(PeriodStart);

    OwnConnection erp(scenario.db.connection());
    QVERIFY2(erp.isOpen(), qPrintable(erp.error()));
    ClosingThatWaits waiting(scenario.db.connection());
    const std::function<QString()> close = [&] {
        return moment == Moment::WhileWriteWaits ? waiting.start() : erp.value(closing());
    };
    ClosingHook figures(scenario, batchOrders,
                        moment == Moment::AfterWrite ? ClosingHook::Moment::AfterWrite
                                                     : ClosingHook::Moment::BetweenReadAndWrite,
                        close);

    scenario.run();
    QVERIFY2(figures.fired, "the closing never ran");
    QCOMPARE(figures.error, QString());
    if (moment == Moment::WhileWriteWaits)
        QCOMPARE(waiting.outcome(), QString());

    QCOMPARE(keysPaidTwice(scenario.db), QStringList());
    QCOMPARE(closedOrderRecords(scenario.db), order3);
    QCOMPARE(figures.outcome, RunSummary::Outcome::Completed);
    QCOMPARE(figures.byKind.value(QStringLiteral("PEDIDO")).records, levelRecordsLeft);
    QCOMPARE(figures.closedDuringRun, closedDuringRun);
    QCOMPARE(figures.closedRecordsKept, closedDuringRun);
    QVERIFY(figures.checkFailures.isEmpty() && figures.removalFailures.isEmpty());
    const QString closedLine =
        QStringLiteral("Membros passados por registro fechado: %1").arg(closedDuringRun) +
        (closedDuringRun > 0 ? QStringLiteral(" (registros fechados durante a geração: 1)") : QString());
    const QStringList lines = runFigureLines(figures, QString());
    const auto line = std::find_if(lines.cbegin(), lines.cend(), [](const QString& text) {
        return text.startsWith(QLatin1String("Membros passados por registro fechado"));
    });
    QVERIFY(line != lines.cend());
    QCOMPARE(*line, closedLine);

    // A rerun leaves the same records: nothing closed is touched, nothing is paid twice.
    const QStringList afterFirstRun = scenario.db.commissions();
    RunSummary rerun;
    scenario.generator.setObserver(rerun);
    QCOMPARE(scenario.run(), afterFirstRun);
    QCOMPARE(rerun.closedRecordsKept, 1);
    QCOMPARE(rerun.closedDuringRun, 0);
}

void TestClosingDuringRun::previewCountsByTheSameRule_data() {
    QTest::addColumn<int>("batchOrders");
    QTest::newRow("step by step") << 0;
    QTest::newRow("by batches") << 100;
}

// The preview reads, between its read of the closed records and its count, a record the ERP has
// just closed: it counts the member as a run would, passed over, and writes nothing.
void TestClosingDuringRun::previewCountsByTheSameRule() {
    QFETCH(int, batchOrders);

    RunScenario scenario(network(), Today);
    QVERIFY2(scenario.isReady(), qPrintable(scenario.error()));
    scenario.generator.setBatchOrders(batchOrders);
    scenario.generator.setPreview(true);
    scenario.window.setBaseDate(PeriodStart);
    OwnConnection erp(scenario.db.connection());
    QVERIFY2(erp.isOpen(), qPrintable(erp.error()));
    ClosingHook figures(scenario, batchOrders, ClosingHook::Moment::BetweenReadAndWrite,
                        [&] { return erp.value(closing()); });

    const QStringList before = scenario.db.commissions();
    scenario.run();
    QVERIFY2(figures.fired, "the closing never ran");
    QCOMPARE(figures.error, QString());

    QCOMPARE(figures.outcome, RunSummary::Outcome::Completed);
    QCOMPARE(figures.byKind.value(QStringLiteral("PEDIDO")).records, 4);
    QCOMPARE(figures.replacedByKind.value(QStringLiteral("PEDIDO")), 4);
    QCOMPARE(figures.closedRecordsKept, 1);
    QCOMPARE(figures.closedDuringRun, 1);
    // Only the closing changed the table.
    QCOMPARE(keysPaidTwice(scenario.db), QStringList());
    QCOMPARE(closedOrderRecords(scenario.db), QStringList{"F|99"});
    QCOMPARE(scenario.db.commissions().size(), before.size());
}

QTEST_GUILESS_MAIN(TestClosingDuringRun)
#include "tst_closingduringrun.moc"
