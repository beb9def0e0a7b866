// A run on a fresh test database, traced whole so that two runs of one scenario (step by step
// and by batches of orders, say) can be compared part by part: the table after each run
// (every column, codes included), the run's figures and events, the walks' decisions, the
// messages with the bar's position as each was shown, and the window after each run.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

// What a scenario does besides loading its script into the database.
struct TracedScenario {
    QString script;
    QDate today;
    QDate base; // the window's base date
    // A BEFORE trigger on comissao_clie (ErpTestDatabase::failOnCommission) that fails
    // `failOperation` ("DELETE", "INSERT") with `failMessage` when `failCondition` holds.
    QString failOperation;
    QString failCondition;
    QString failMessage;
    // The operator's doing while the first message box is open: SQL run on the ERP, and a new
    // company in the window (0: none).
    QString atFirstBox;
    qint64 companyAtFirstBox = 0;
    // The company and user boxes change as each order is let in: order k is walked for
    // company k and user 40 + k.
    bool companyPerOrder = false;
    // Another run takes the database over while order `claimLostAtOrder` is let in (0: never).
    int claimLostAtOrder = 0;
    // A second run follows, after this SQL.
    bool runTwice = false;
    QString betweenRuns;
    bool preview = false;
};

struct RunTrace {
    QStringList setupErrors; // the scenario could not be arranged
    QStringList rows;        // comissao_clie after each run, by code
    QStringList figures;     // RunSummary's, after each run
    QStringList runLog;      // the run's events in order (RunEventLog)
    QStringList events;      // the walks' decisions in order (WalkEventLog)
    QStringList messages;    // each with the bar's position when it was shown
    QStringList window;      // how each run ended, the bar and the closes after it
    QStringList fallbacks;   // the run left the batched road and told why
    QStringList bars;        // the bar's position as each order was done
    int letThrough = 0;      // the window's events let through, over every run
};

// Runs `scenario` with `batchOrders` orders per batch (0: step by step) and traces it.
RunTrace traceRun(const TracedScenario& scenario, int batchOrders);

// Compares every part of two traces but `bars` and `letThrough`, the table first, each part
// with QCOMPARE: call it from a test function and return when QTest::currentTestFailed().
void compareTraces(const RunTrace& actual, const RunTrace& expected);
