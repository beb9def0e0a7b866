// How a run ends, decided once by the run as it ends: for each way a run can end, the ending
// the front ends read, what its observer was told of it (once, and last), and what unwound
// from ProcessaPedidos.
#include "ErpRows.h"
#include "RunScenario.h"

#include "core/Errors.h"
#include "run/RunSummary.h"

#include <QtTest>
#include <stdexcept>

namespace {

// One commission level of 10 %; buyer 100 sponsored by 50; order 1 of buyer 100, closed today,
// one commission item of 100 at 50 %.
const QString Network =
    ErpRows::groups({{1, QStringLiteral("comissiona"), QStringLiteral("S")}}) +
    ErpRows::products({{10, QStringLiteral("kit"), 1}}) +
    ErpRows::member({.codigo = 50, .razao = QStringLiteral("patrocinador")}) +
    ErpRows::member({.codigo = 100, .razao = QStringLiteral("comprador"), .patrocinador = "50"}) +
    ErpRows::orderWithoutItems({.codigo = 1, .data = QStringLiteral("current_date"), .soma = "100"}) +
    ErpRows::item(1, 10, "100");
// Kept apart from Network so that a row can leave it out; the script then has no commission level
// and the run meets an empty level table.
const QString Levels = ErpRows::level(1, "10");

// A summary that also writes down, in order, the events that end a run.
class EndingWatcher : public RunSummary {
public:
    // Compared whole with a row's list, so an event told twice, missing or out of order fails the
    // row, as does anything told after the run's end.
    QStringList told;

    // Each override calls RunSummary's own first: outcome and failure, compared after the run, are
    // still filled by the summary, and the list only records the order of the calls.
    void connectionFailed(const QString& reason) override {
        RunSummary::connectionFailed(reason);
        told << QStringLiteral("connection failed");
    }
    void levelTableEmpty() override {
        RunSummary::levelTableEmpty();
        told << QStringLiteral("level table empty");
    }
    void runFailed(const QString& message) override {
        RunSummary::runFailed(message);
        told << QStringLiteral("run failed");
    }
    void runCompleted() override {
        RunSummary::runCompleted();
        told << QStringLiteral("run completed");
    }
    void runEnded(const RunEnding& ending) override {
        RunSummary::runEnded(ending);
        told << QStringLiteral("run ended");
    }
};

// What stands in the run's way, set up after the scenario is built and before the run starts. The
// empty level table is not among them: it comes from the levels column.
enum class Arrange { Nothing, EmptyHost, PortNotNumber, CodeRefused, InsertRefused, UnexpectedFailure };

} // namespace

// Lets QFETCH and addColumn carry the type through QVariant. The macro specializes a Qt template,
// so it has to stand outside the anonymous namespace.
Q_DECLARE_METATYPE(Arrange)
Q_DECLARE_METATYPE(RunEnding::Outcome)

class TestRunEnding : public QObject {
    Q_OBJECT

private slots:
    void eachEndingDecidedOnce_data();
    void eachEndingDecidedOnce();
};

void TestRunEnding::eachEndingDecidedOnce_data() {
    QTest::addColumn<bool>("levels");
    QTest::addColumn<Arrange>("arrange");
    QTest::addColumn<RunEnding::Outcome>("outcome");
    QTest::addColumn<QString>("failure"); // for the log and the report
    QTest::addColumn<QString>("shown");   // by the window
    QTest::addColumn<bool>("failed");
    // Not the opposite of failed: the empty level table expects both to be false.
    QTest::addColumn<bool>("returned");
    QTest::addColumn<QString>("thrown"); // what unwound from ProcessaPedidos
    QTest::addColumn<QStringList>("told");
    // Commission records in the table after the first run.
    QTest::addColumn<int>("records");

    using O = RunEnding::Outcome;
    // The text the refused insert raises. The test body spells it out again when it arranges the
    // refusal, so the two must change together; the same holds for the company code's refusal
    // below.
    const QString insertRefused = QStringLiteral("gravacao recusada");
    const QString named =
        QStringLiteral("Pedido 1, membro 50 (PEDIDO): a gravação do registro falhou: ") + insertRefused;
    const QString refusal = QStringLiteral("o código da empresa não cabe na coluna");
    const QString port = QStringLiteral("a porta \"abc\" não é um número inteiro");
    // clang-format off
    QTest::newRow("every order walked")
        << true << Arrange::Nothing << O::Completed << "" << "" << false << true << ""
        << QStringList{"run completed", "run ended"} << 1;
    // With no event told, the summary itself must read NotRun with an empty failure.
    QTest::newRow("empty host: nothing tried, nobody told")
        << true << Arrange::EmptyHost << O::NotRun << "" << "" << false << true << ""
        << QStringList{} << 0;
    // The reason is kept in failure alone: nothing is shown, and the ending counts as returned and
    // not as failed.
    QTest::newRow("port not a number: not connected, without a word")
        << true << Arrange::PortNotNumber << O::NotConnected << port << "" << false << true << ""
        << QStringList{"connection failed", "run ended"} << 0;
    // Nothing unwinds although returned is false, so an ending that did not return cannot be told
    // by an exception.
    QTest::newRow("a code the table cannot hold: stopped before connecting")
        << true << Arrange::CodeRefused << O::Stopped << refusal << refusal << true << false << ""
        << QStringList{"run ended"} << 0;
    QTest::newRow("empty level table: shown by the run, no failure")
        << false << Arrange::Nothing << O::LevelTableEmpty << "" << "" << false << false << "silent abort"
        << QStringList{"level table empty", "run ended"} << 0;
    // Failure names order 1 and member 50, while shown and the exception's message() hold just the
    // server's text.
    QTest::newRow("an insert refused: named for the log, the server's words shown")
        << true << Arrange::InsertRefused << O::StatementFailed << named << insertRefused << true << false
        << "database error: " + insertRefused << QStringList{"run failed", "run ended"} << 0;
    // Unlike a refused insert, this ending does not tell the observer that the run failed, only
    // that it ended.
    QTest::newRow("an unexpected failure: stopped, in its own words")
        << true << Arrange::UnexpectedFailure << O::Stopped << "quebrou" << "quebrou" << true << false
        << "other: quebrou" << QStringList{"run ended"} << 0;
    // clang-format on
}

void TestRunEnding::eachEndingDecidedOnce() {
    QFETCH(bool, levels);
    QFETCH(Arrange, arrange);
    QFETCH(RunEnding::Outcome, outcome);
    QFETCH(QString, failure);
    QFETCH(QString, shown);
    QFETCH(bool, failed);
    QFETCH(bool, returned);
    QFETCH(QString, thrown);
    QFETCH(QStringList, told);
    QFETCH(int, records);

    RunScenario scenario((levels ? Levels : QString()) + Network);
    QVERIFY2(scenario.isReady(), qPrintable(scenario.error()));
    FakeRunWindow& window = scenario.window;
    switch (arrange) {
    case Arrange::Nothing:
        break;
    case Arrange::EmptyHost:
        window.host.clear();
        break;
    case Arrange::PortNotNumber:
        window.serverPort = ServerPort::notANumber(QStringLiteral("abc"));
        break;
    case Arrange::CodeRefused:
        window.refusal = QStringLiteral("o código da empresa não cabe na coluna");
        break;
    case Arrange::InsertRefused:
        // Member 50, buyer 100's sponsor, is the one whose record the run inserts.
        QVERIFY2(scenario.db.failOnCommission("INSERT", "NEW.cliente = 50", "gravacao recusada"),
                 qPrintable(scenario.db.error()));
        break;
    case Arrange::UnexpectedFailure:
        // Thrown from inside the run, when it lets the window process events; being neither a
        // DatabaseError nor a SilentAbort, it reaches the last handler.
        window.onProcessEvents = [] { throw std::runtime_error("quebrou"); };
        break;
    }
    EndingWatcher watcher;
    scenario.generator.setObserver(watcher);

    // Stays empty when ProcessaPedidos throws nothing, which the rows write as an empty thrown.
    QString unwound;
    try {
        scenario.generator.ProcessaPedidos();
    } catch (const DatabaseError& error) {
        // message() leaves out the order and member that the ending's failure names.
        unwound = QStringLiteral("database error: ") + error.message();
    } catch (const SilentAbort&) {
        unwound = QStringLiteral("silent abort");
    } catch (const std::exception& error) {
        unwound = QStringLiteral("other: ") + QString::fromLocal8Bit(error.what());
    }
    QCOMPARE(unwound, thrown);

    const RunEnding& ending = scenario.generator.ending();
    QCOMPARE(ending.outcome, outcome);
    QCOMPARE(ending.failure, failure);
    QCOMPARE(ending.shown, shown);
    QCOMPARE(ending.failed(), failed);
    QCOMPARE(ending.returned(), returned);
    // Told once, last; the summary holds what the run decided.
    QCOMPARE(watcher.told, told);
    watcher.finish();
    QCOMPARE(watcher.outcome, outcome);
    QCOMPARE(watcher.failure, failure);
    // Counted before the second run, so the number is the first run's own.
    QCOMPARE(scenario.db.commissions().size(), records);

    // A front end's run of the same ends the same way, and nothing leaves it.
    const RunEnding again = runToEnd(scenario.generator, QStringLiteral("?"));
    // The arranged obstacle is still in place, so the second run meets it too. The call stands
    // outside a try block: an exception leaving runToEnd would fail the row.
    QCOMPARE(again.outcome, outcome);
}

// A QCoreApplication is enough, since the window is a fake one.
QTEST_GUILESS_MAIN(TestRunEnding)
#include "tst_runending.moc"
