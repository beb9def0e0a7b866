// The ERP's closing beside a run: the closing turns a member's open level record into a closed
// one (a) after the run read that none was closed and before it writes, (b) while the member's
// transaction waits on the closing's lock, or (c) after the member's write. Whatever the moment,
// step by step or by batches, under REPEATABLE READ or READ COMMITTED, a key never holds a
// closed and an open record, and the run's figures tell a record closed under it apart. A
// preview counts by the same rule, and a rerun changes nothing.
#include "ErpTestDatabase.h"
#include "OwnConnection.h"
#include "RunScenario.h"

#include "RunFigures.h"
#include "RunSummary.h"
#include "WalkObserver.h"

#include <QElapsedTimer>
#include <QThread>
#include <QtTest>
#include <algorithm>
#include <functional>
#include <future>
#include <memory>
#include <thread>

namespace {

const QDate Today(2024, 3, 20);
const QDate PeriodStart(2024, 3, 1);

// One level of 10 %: sponsor 50 earns on each of buyer 100's orders 1 to 5, closed on
// 2024-03-15 and worth 100 to 500; an earlier run left an open record (99) for each.
const char* const Network = R"(
insert into nivel_comissao (nivel, percentual, comissaoporvalor) values (1, 10, 0);
insert into grupo (codigo, descricao, geracomissao) values (1, 'comissiona', 'S');
insert into produto (codigo, descricao, grupo) values (10, 'kit', 1);
insert into cliente (codigo, razao, cliente, ativo, compra_minima) values (50, 'patrocinador', 0, 'S', 0);
insert into cliente (codigo, razao, cliente, ativo, compra_minima) values (100, 'comprador', 50, 'S', 0);
insert into pedido (codigo, cliente, data, data_encerrado, status, perccomissao, tipomovimento, soma) select seq, 100, '2024-03-15', '2024-03-15', 'F', 100, 1, 100 * seq from seq_1_to_5;
insert into items_pedido (pedido, produto, total, juroscheque) select seq, 10, 100 * seq, 0 from seq_1_to_5;
insert into comissao_clie (empresa, usuario, data, data_movimento, movimento, tipo, cliente, valor, comissao, percentual, status, previsao, nivel) select 1, 2, '2024-03-16', '2024-03-15', seq, 'PEDIDO', 50, 100 * seq, 99, 10, 'A', 'S', 1 from seq_1_to_5;
)";

// The ERP's month closing, as it closes the open level records of a few orders: order 3 here.
const QString Closing =
    QStringLiteral("update comissao_clie set status = 'F' where tipo = 'PEDIDO' and status = 'A' and movimento in (3)");
constexpr qint64 ClosedOrder = 3;
constexpr qint64 Sponsor = 50;

enum class Moment { BeforeWrite, WhileWriteWaits, AfterWrite };
enum class Isolation { RepeatableRead, ReadCommitted };

// A key of "PEDIDO" that holds a closed and an open record: the member would be paid twice.
QStringList keysPaidTwice(ErpTestDatabase& db) {
    return db.rows(QStringLiteral("select empresa, movimento, cliente from comissao_clie where tipo = 'PEDIDO' "
                                  "group by empresa, movimento, cliente "
                                  "having sum(status = 'F') > 0 and sum(status = 'A') > 0"));
}

// sponsor 50's records of order 3: "status|comissao".
QStringList closedOrderRecords(ErpTestDatabase& db) {
    return db.rows(QStringLiteral("select status, comissao from comissao_clie where movimento = 3 and cliente = 50 "
                                  "order by codigo"));
}

// Holds the closing's transaction open, its lock on order 3's open record taken, on a
// connection of its own thread, and commits it only once another transaction waits for that
// lock: the member's write is then certain to have met the closing halfway.
class ClosingThatWaits {
public:
    explicit ClosingThatWaits(const ConnectionSettings& server) : m_server(server) {}
    ~ClosingThatWaits() {
        if (m_thread.joinable())
            m_thread.join();
    }

    // Returns once the closing holds its lock; "" or why it could not.
    QString start() {
        std::promise<QString> locked;
        std::future<QString> lockTaken = locked.get_future();
        m_thread = std::thread([this, locked = std::move(locked)]() mutable { hold(locked); });
        return lockTaken.get();
    }
    // "" when the closing committed after a write waited on it.
    QString outcome() {
        if (m_thread.joinable())
            m_thread.join();
        return m_outcome;
    }

private:
    void hold(std::promise<QString>& locked) {
        OwnConnection closing(m_server);
        if (!closing.isOpen()) {
            locked.set_value(closing.error());
            return;
        }
        const QString begun = closing.value(QStringLiteral("begin"));
        const QString updated = closing.value(Closing);
        if (!begun.isEmpty() || !updated.isEmpty()) {
            locked.set_value(begun + updated);
            return;
        }
        locked.set_value(QString());
        QElapsedTimer waited;
        waited.start();
        bool metWrite = false;
        while (!metWrite && waited.elapsed() < 60000) {
            metWrite = closing.value(QStringLiteral("select count(*) from information_schema.innodb_lock_waits w "
                                                    "join information_schema.innodb_trx t on t.trx_id = "
                                                    "w.blocking_trx_id where t.trx_mysql_thread_id = "
                                                    "connection_id()")) != QLatin1String("0");
            // The server fills its transaction tables afresh only after they went unread for
            // 100 ms: a faster poll would read the same stale picture for ever.
            if (!metWrite)
                QThread::msleep(150);
        }
        const QString committed = closing.value(QStringLiteral("commit"));
        m_outcome = !metWrite ? QStringLiteral("no write waited on the closing") : committed;
    }

    ConnectionSettings m_server;
    std::thread m_thread;
    QString m_outcome = QStringLiteral("never started");
};

// Runs the closing once, when `fire` is called the first time.
struct ClosingOnce {
    std::function<QString()> close;
    bool fired = false;
    QString error;
    void fire() {
        if (fired)
            return;
        fired = true;
        error = close();
    }
};

// Step by step, the walk tells a paid level step just before its write: after the read-time
// check of the closed record.
class StepHook : public WalkObserver {
public:
    explicit StepHook(ClosingOnce& closing) : m_closing(closing) {}
    void levelStepTaken(qint64 pedido, const LevelStep& step) override {
        if (pedido == ClosedOrder && step.membro == Sponsor && step.decision == LevelDecision::Paid)
            m_closing.fire();
    }

private:
    ClosingOnce& m_closing;
};

// The run's figures, and the closing fired after order 3's record was written.
class WrittenHook : public RunSummary {
public:
    ClosingOnce* afterWrite = nullptr;
    void recordWritten(const CommissionRecord& record, int replaced) override {
        RunSummary::recordWritten(record, replaced);
        if (afterWrite && record.movimento == ClosedOrder && record.cliente == Sponsor)
            afterWrite->fire();
    }
};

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
    RunScenario scenario(QString::fromUtf8(Network), Today, server);
    QVERIFY2(scenario.isReady(), qPrintable(scenario.error()));
    scenario.generator.setBatchOrders(batchOrders);
    scenario.window.setBaseDate(PeriodStart);

    OwnConnection erp(scenario.db.connection());
    QVERIFY2(erp.isOpen(), qPrintable(erp.error()));
    ClosingThatWaits waiting(scenario.db.connection());
    ClosingOnce closing;
    closing.close = moment == Moment::WhileWriteWaits ? std::function<QString()>([&] { return waiting.start(); })
                                                      : std::function<QString()>([&] { return erp.value(Closing); });

    WrittenHook figures;
    StepHook stepHook(closing);
    scenario.generator.setObserver(figures);
    if (moment == Moment::AfterWrite) {
        figures.afterWrite = &closing;
    } else if (batchOrders == 0) {
        scenario.generator.setWalkObserver(stepHook);
    } else {
        // By batches the closed records are read with the batch, before its orders are let in
        // one by one and their writes gathered: order 3 let in is between the two.
        scenario.window.onProcessEvents = [&] {
            if (scenario.window.progressPosition == int(ClosedOrder) - 1)
                closing.fire();
        };
    }

    scenario.run();
    QVERIFY2(closing.fired, "the closing never ran");
    QCOMPARE(closing.error, QString());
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

    RunScenario scenario(QString::fromUtf8(Network), Today);
    QVERIFY2(scenario.isReady(), qPrintable(scenario.error()));
    scenario.generator.setBatchOrders(batchOrders);
    scenario.window.setBaseDate(PeriodStart);
    scenario.generator.setPreview(true);
    OwnConnection erp(scenario.db.connection());
    QVERIFY2(erp.isOpen(), qPrintable(erp.error()));
    ClosingOnce closing;
    closing.close = [&] { return erp.value(Closing); };
    StepHook stepHook(closing);
    if (batchOrders == 0) {
        scenario.generator.setWalkObserver(stepHook);
    } else {
        scenario.window.onProcessEvents = [&] {
            if (scenario.window.progressPosition == int(ClosedOrder) - 1)
                closing.fire();
        };
    }
    RunSummary figures;
    scenario.generator.setObserver(figures);

    const QStringList before = scenario.db.commissions();
    scenario.run();
    QVERIFY(closing.fired);
    QCOMPARE(closing.error, QString());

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
