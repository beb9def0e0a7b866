// The ERP's closing beside a run on a Galera cluster: the run writes through node 1 while the
// ERP closes sponsor 50's open record of order 3 through node 2, between the run's read of the
// closed records and its write, or right after the write. The run's session waits for what the
// cluster committed before each read, so its write sees the closing; no key ends with a closed
// and an open record, step by step or by batches.
#include "ClosingHook.h"
#include "ErpClosing.h"
#include "GaleraCluster.h"
#include "OwnConnection.h"
#include "RunScenario.h"

#include <QtTest>

using namespace ErpClosing;
using Moment = ClosingHook::Moment;
Q_DECLARE_METATYPE(ClosingHook::Moment)

class TestClusterClosing : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void closedThroughAnotherNode_data();
    void closedThroughAnotherNode();

private:
    GaleraCluster m_cluster;
};

void TestClusterClosing::initTestCase() {
    QVERIFY2(m_cluster.isReady(), qPrintable(m_cluster.error()));
}

void TestClusterClosing::closedThroughAnotherNode_data() {
    QTest::addColumn<Moment>("moment");
    QTest::addColumn<int>("batchOrders"); // 0: step by step
    QTest::addColumn<QStringList>("order3");
    QTest::addColumn<int>("closedDuringRun");

    for (const auto& [road, batchOrders] : QList<QPair<const char*, int>>{{"step by step", 0}, {"by batches", 100}}) {
        QTest::addRow("between read and write, %s", road)
            << Moment::BetweenReadAndWrite << batchOrders << QStringList{"F|99"} << 1;
        QTest::addRow("after the write, %s", road) << Moment::AfterWrite << batchOrders << QStringList{"F|30"} << 0;
    }
}

void TestClusterClosing::closedThroughAnotherNode() {
    QFETCH(Moment, moment);
    QFETCH(int, batchOrders);
    QFETCH(QStringList, order3);
    QFETCH(int, closedDuringRun);

    RunScenario scenario(network(), Today, m_cluster.node(1));
    QVERIFY2(scenario.isReady(), qPrintable(scenario.error()));
    scenario.generator.setBatchOrders(batchOrders);
    scenario.window.setBaseDate(PeriodStart);
    ConnectionSettings otherNode = scenario.db.connection();
    otherNode.host = m_cluster.node(2).host;
    otherNode.port = m_cluster.node(2).port;
    OwnConnection erp(otherNode);
    QVERIFY2(erp.isOpen(), qPrintable(erp.error()));
    ClosingHook figures(scenario, batchOrders, moment, [&] { return erp.value(closing()); });

    scenario.run();
    QVERIFY2(figures.fired, "the closing never ran");
    QCOMPARE(figures.error, QString());
    QCOMPARE(figures.outcome, RunSummary::Outcome::Completed);
    QCOMPARE(keysPaidTwice(scenario.db), QStringList());
    QCOMPARE(closedOrderRecords(scenario.db), order3);
    QCOMPARE(figures.closedDuringRun, closedDuringRun);
    QCOMPARE(figures.byKind.value(QStringLiteral("PEDIDO")).records, 5 - closedDuringRun);
}

QTEST_GUILESS_MAIN(TestClusterClosing)
#include "tst_clusterclosing.moc"
