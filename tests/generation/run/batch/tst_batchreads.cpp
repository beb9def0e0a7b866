// How a run reads its orders: by batches where the server can take the batch's statements,
// step by step where it cannot (told once), and step by step for a batch whose read failed or
// stopped short, with the records, figures and failures of a step-by-step run.
#include "ErpRows.h"
#include "RunScenario.h"

#include "core/Errors.h"
#include "run/RunSummary.h"
#include "runlog/RunFigures.h"

#include <QSqlQuery>
#include <QtTest>
#include <functional>

namespace {

const QDate RunStart(2024, 3, 1);
const QDate Today(2024, 3, 20);

// Two graduations, a level table of three rows, one commission product; the members are the
// caller's.
const QString Catalogue =
    ErpRows::commissionProduct() +
    ErpRows::graduations(
        {{1, QStringLiteral("bronze"), QStringLiteral("2")}, {2, QStringLiteral("prata"), QStringLiteral("5")}}) +
    ErpRows::levels({{1, QStringLiteral("10"), 0}, {2, QStringLiteral("5"), 0}, {3, QStringLiteral("2"), 0}});

// An active member named "membro", without a minimum purchase.
ErpRows::Member memberRow(int codigo, int patrocinador, const QString& graduacao = QStringLiteral("NULL")) {
    return {.codigo = codigo,
            .razao = QStringLiteral("membro"),
            .patrocinador = QString::number(patrocinador),
            .graduacao = graduacao};
}

QString member(int codigo, int patrocinador, const QString& graduacao = QStringLiteral("NULL")) {
    return ErpRows::member(memberRow(codigo, patrocinador, graduacao));
}

QString order(int codigo, int cliente, int total) {
    return ErpRows::order(codigo, cliente, QString::number(total));
}

// Two buyers under one upline, six orders.
QString network() {
    QString script =
        Catalogue + member(13, 0, "2") + member(12, 13, "1") + member(11, 12) + member(100, 11, "1") + member(200, 12);
    for (int codigo = 1; codigo <= 6; ++codigo)
        script += order(codigo, codigo % 2 ? 100 : 200, 100 * codigo);
    return script;
}

// The buyer 100 under a chain of `depth` members (1001 up to 1000 + depth), none graduated.
QString deepChain(int depth) {
    QList<ErpRows::Member> chain;
    for (int i = 1; i <= depth; ++i)
        chain << memberRow(1000 + i, i < depth ? 1001 + i : 0);
    const QString script = Catalogue + member(100, 1001) + ErpRows::members(chain);
    return script + order(1, 100, 1000);
}

// The run's figures, with a hook at the end of each order.
class WatchedSummary : public RunSummary {
public:
    std::function<void(qint64)> afterOrder;
    void orderWalked(qint64 pedido, bool paid) override {
        RunSummary::orderWalked(pedido, paid);
        if (afterOrder)
            afterOrder(pedido);
    }
};

// What one run left and told.
struct Outcome {
    QStringList records;
    QString failure;
    int ordersPaid = 0;
    int ordersSkipped = 0;
    QString stepByStep;
    int batchReadFailures = 0;
    QStringList batchReadFailureMessages;
    QStringList messages;
};

// Runs `script` on a fresh database of `server`, `batchOrders` orders per batch; `hook`
// edits the database after an order, as the ERP may between two orders.
Outcome runOn(const ConnectionSettings& server, const QString& script, int batchOrders,
              const std::function<void(ErpTestDatabase&, qint64)>& hook = {}) {
    Outcome outcome;
    RunScenario scenario(script, Today, server);
    if (!scenario.isReady()) {
        outcome.failure = QStringLiteral("<%1>").arg(scenario.error());
        return outcome;
    }
    scenario.window.setBaseDate(RunStart);
    scenario.generator.setBatchOrders(batchOrders);
    WatchedSummary summary;
    if (hook)
        summary.afterOrder = [&](qint64 pedido) { hook(scenario.db, pedido); };
    scenario.generator.setObserver(summary);
    try {
        scenario.generator.ProcessaPedidos();
    } catch (const AppError&) {
    } catch (const SilentAbort&) {
    }
    summary.finish();
    outcome.records = scenario.db.commissions();
    outcome.failure = summary.failure;
    outcome.ordersPaid = summary.ordersPaid;
    outcome.ordersSkipped = summary.ordersSkipped;
    outcome.stepByStep = summary.stepByStep;
    outcome.batchReadFailures = summary.batchReadFailures;
    outcome.batchReadFailureMessages = summary.batchReadFailureMessages;
    outcome.messages = scenario.window.messages;
    const QStringList lines = runFigureLines(summary, QString());
    for (const QString& line : lines) {
        if (line.startsWith(QLatin1String("Leitura passo a passo")) || line.startsWith(QLatin1String("Lotes")))
            outcome.messages << QStringLiteral("log: ") + line;
    }
    return outcome;
}

// The server's message names the test's own database.
QString withoutDatabase(QString message) {
    static const QRegularExpression database(QStringLiteral("'t[0-9]+_[0-9]+\\."));
    return message.replace(database, QStringLiteral("'"));
}

void compareOutcomes(const Outcome& batch, const Outcome& step) {
    QCOMPARE(batch.records, step.records);
    QCOMPARE(withoutDatabase(batch.failure), withoutDatabase(step.failure));
    QCOMPARE(batch.ordersPaid, step.ordersPaid);
    QCOMPARE(batch.ordersSkipped, step.ordersSkipped);
}

} // namespace

class TestBatchReads : public QObject {
    Q_OBJECT

private slots:
    void olderServerWalksStepByStep();
    void failingBatchReadWalksStepByStep();
    void chainsReadOnOrStepByStep_data();
    void chainsReadOnOrStepByStep();
};

// A server whose version() names a release without recursive queries gets today's
// statements, and the log says so once; the records are those of a run by batches.
void TestBatchReads::olderServerWalksStepByStep() {
    const ConnectionSettings old = oldVersionFixtureServer();
    QVERIFY2(!old.host.isEmpty(), "no erpdb_old fixture: run with ctest");
    const Outcome byBatches = runOn(fixtureServer(), network(), GenerationRun::DefaultBatchOrders);
    const Outcome onOld = runOn(old, network(), GenerationRun::DefaultBatchOrders);
    QCOMPARE(byBatches.records.size(), 21);
    QCOMPARE(byBatches.stepByStep, QString());
    QCOMPARE(byBatches.messages, QStringList());
    compareOutcomes(onOld, byBatches);
    QCOMPARE(onOld.stepByStep, QStringLiteral("o servidor (5.7.44-log) não lê consultas recursivas (WITH RECURSIVE)"));
    QCOMPARE(onOld.batchReadFailures, 0);
    QCOMPARE(onOld.messages,
             QStringList{QStringLiteral("log: Leitura passo a passo, sem lotes: o servidor (5.7.44-log) não lê "
                                        "consultas recursivas (WITH RECURSIVE)")});
}

// The level table disappears between two batches: the second batch's read fails, the batch is
// walked step by step, and the run ends at the same order with the same message as a run
// that read step by step all along.
void TestBatchReads::failingBatchReadWalksStepByStep() {
    const auto dropLevels = [](ErpTestDatabase& db, qint64 pedido) {
        if (pedido == 2)
            QVERIFY2(db.run(QStringLiteral("rename table nivel_comissao to nivel_comissao_antigo;")),
                     qPrintable(db.error()));
    };
    const Outcome step = runOn(fixtureServer(), network(), 0, dropLevels);
    const Outcome batch = runOn(fixtureServer(), network(), 2, dropLevels);
    QVERIFY2(step.failure.contains(QLatin1String("nivel_comissao")), qPrintable(step.failure));
    QCOMPARE(step.ordersPaid, 2);
    compareOutcomes(batch, step);
    QCOMPARE(step.batchReadFailures, 0);
    QCOMPARE(batch.batchReadFailures, 1);
    QCOMPARE(batch.batchReadFailureMessages.size(), 1);
    QVERIFY2(batch.batchReadFailureMessages.first().contains(QLatin1String("nivel_comissao")),
             qPrintable(batch.batchReadFailureMessages.first()));
    QCOMPARE(batch.messages,
             QStringList{QStringLiteral("log: Lotes de pedidos lidos passo a passo após uma falha de leitura: 1")});
}

void TestBatchReads::chainsReadOnOrStepByStep_data() {
    QTest::addColumn<int>("depth");
    QTest::addColumn<int>("batchReadFailures");
    // Deeper than one read: read on from where the first stopped.
    QTest::newRow("200 sponsors") << 200 << 0;
    // Deeper than every read a batch allows: walked step by step.
    QTest::newRow("1100 sponsors") << 1100 << 1;
}

void TestBatchReads::chainsReadOnOrStepByStep() {
    QFETCH(int, depth);
    QFETCH(int, batchReadFailures);
    const Outcome step = runOn(fixtureServer(), deepChain(depth), 0);
    const Outcome batch = runOn(fixtureServer(), deepChain(depth), GenerationRun::DefaultBatchOrders);
    QCOMPARE(step.records.size(), 3);
    compareOutcomes(batch, step);
    QCOMPARE(batch.batchReadFailures, batchReadFailures);
    if (batchReadFailures > 0)
        QCOMPARE(batch.batchReadFailureMessages,
                 QStringList{QStringLiteral("as cadeias de patrocinadores do lote não puderam ser lidas inteiras")});
}

QTEST_GUILESS_MAIN(TestBatchReads)
#include "tst_batchreads.moc"
