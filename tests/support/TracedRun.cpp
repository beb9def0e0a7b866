// A traced run of a scenario.
#include "TracedRun.h"

#include "RunEventLog.h"
#include "RunScenario.h"
#include "WalkEventLog.h"

#include "core/Errors.h"

#include <QThread>
#include <QtTest>
#include <deque>

// Arranges one scenario, hooks the window's callbacks to inject its disturbances, runs the
// generator once or twice and gathers what can be compared into a RunTrace. Setup comes first,
// because the callbacks and observers must be in place before ProcessaPedidos() starts. Database
// errors met while arranging or disturbing go to setupErrors, so a caller should look there before
// trusting the rest. Calling it with different batchOrders and passing both results to
// compareTraces() shows whether batching changes the outcome.
RunTrace traceRun(const TracedScenario& s, int batchOrders) {
    RunTrace trace;
    // The observers outlive the runs that tell them.
    std::deque<RunEventLog> logs;
    // Declared before the scenario, and so destroyed after the generator that holds it as
    // observer.
    WalkEventLog events;
    RunScenario scenario(s.script, s.today);
    if (!scenario.isReady()) {
        trace.setupErrors << scenario.error();
        return trace;
    }
    ErpTestDatabase& db = scenario.db;
    if (!s.failOperation.isEmpty() && !db.failOnCommission(s.failOperation, s.failCondition, s.failMessage)) {
        trace.setupErrors << db.error();
        return trace;
    }
    FakeRunWindow& window = scenario.window;
    GenerationRun& generator = scenario.generator;
    window.setBaseDate(s.base);
    generator.setBatchOrders(batchOrders);
    generator.setWalkObserver(events);
    generator.setPreview(s.preview);

    // Lives outside the run loop, so the first-box changes happen once per trace, not once per
    // run.
    bool boxSeen = false;
    window.onMessage = [&](const QString& text) {
        // The bar's position is part of the entry, so the same message shown at a different order
        // counts as a difference.
        trace.messages
            << QStringLiteral("at %1 of %2: %3").arg(window.progressPosition).arg(window.progressMaximum).arg(text);
        if (boxSeen)
            return;
        boxSeen = true;
        if (!s.atFirstBox.isEmpty() && !db.run(s.atFirstBox))
            trace.setupErrors << db.error();
        if (s.companyAtFirstBox != 0)
            window.empresa = s.companyAtFirstBox;
    };
    // The claim as a row of the program's table, which another run can take over; the run
    // asks for it again between orders once a third of the bound has passed since it last
    // asked, and the wait below lets that much pass.
    if (s.claimLostAtOrder > 0) {
        generator.guard().setMechanism(RunClaim::Mechanism::ClaimTable);
        // A third of one second is about 333 ms, and the 400 ms sleep below exceeds it, so the run
        // asks again and finds the other owner.
        generator.guard().setBoundSeconds(1);
    }
    // Before an order is let in the bar stands on the order before it.
    window.onProcessEvents = [&] {
        const int next = window.progressPosition + 1;
        if (s.companyPerOrder) {
            // Each order gets its own company and user: with the bar at 2 the next order is 3,
            // giving company 3 and user 43. A run that reads these boxes too early or too late
            // leaves different rows.
            window.empresa = next;
            window.usuario = 40 + next;
        }
        if (s.claimLostAtOrder == next) {
            // Gives the claim's row another token and owner, as if a second program had taken it
            // over.
            if (!db.run(QStringLiteral("update quarvel_execucao set token = 'outra geracao', computador = 'PC-02', "
                                       "programa = 'quarvel-gerar', inicio = '2024-03-20 08:00:00' where chave = 1;")))
                trace.setupErrors << db.error();
            QThread::msleep(400);
        }
    };

    for (int run = 1; run <= (s.runTwice ? 2 : 1); ++run) {
        if (run > 1 && !db.run(s.betweenRuns))
            trace.setupErrors << db.error();
        // A deque keeps references to its elements valid when it grows at the end, so the first
        // run's log stays in place while the second is added.
        RunEventLog& log = logs.emplace_back(window);
        generator.setObserver(log);
        QString ending = QStringLiteral("returned");
        // An ending by one of these exceptions is a result to compare, so the rows and figures are
        // still gathered after it. Other exceptions go through to the test.
        try {
            generator.ProcessaPedidos();
        } catch (const DatabaseError& error) {
            ending = QStringLiteral("database error: ") + error.message();
        } catch (const AppError& error) {
            ending = QStringLiteral("error: ") + error.message();
        } catch (const SilentAbort&) {
            ending = QStringLiteral("silent abort");
        }
        log.finish();
        const QString prefix = QStringLiteral("run %1: ").arg(run);
        // Ordering by codigo makes the list repeatable, and including it also compares the numbers
        // the records were given and so the order of writing.
        const QStringList rows = db.rows(
            QStringLiteral("select codigo, usuario, empresa, data, data_movimento, movimento, tipo, cliente, valor, "
                           "comissao, percentual, status, previsao, nivel from comissao_clie order by codigo"));
        for (const QString& row : rows)
            trace.rows << prefix + row;
        for (const QString& line : figureLines(log))
            trace.figures << prefix + line;
        for (const QString& line : std::as_const(log.lines))
            trace.runLog << prefix + line;
        trace.fallbacks << log.fallbacks;
        trace.bars << log.bars;
        // The window is shared by both runs, so closes is a running total: one close in each run
        // reads 1, then 2.
        trace.window << prefix + ending
                     << prefix +
                            QStringLiteral("bar at %1 of %2").arg(window.progressPosition).arg(window.progressMaximum)
                     << prefix + QStringLiteral("closes %1").arg(window.closes);
    }
    // One observer serves both runs, so these lines follow on without a run prefix.
    trace.events = events.lines;
    trace.letThrough = window.eventsLetThrough;
    return trace;
}

// Leaves out fallbacks, bars, letThrough and setupErrors, the first three of which may differ with
// the batch size. A failed QCOMPARE returns from this function only, so a caller that must stop
// has to check QTest::currentTestFailed().
void compareTraces(const RunTrace& actual, const RunTrace& expected) {
    QCOMPARE(actual.rows, expected.rows);
    QCOMPARE(actual.figures, expected.figures);
    QCOMPARE(actual.runLog, expected.runLog);
    QCOMPARE(actual.events, expected.events);
    QCOMPARE(actual.messages, expected.messages);
    QCOMPARE(actual.window, expected.window);
}
