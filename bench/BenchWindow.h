// The window as a benchmark run sees it: the values for the benchmark's database, no
// window to close, and a watch on how long the run keeps the event loop waiting between
// two chances to let events through.
#pragma once

#include "BenchConnection.h"
#include "ClientCalls.h"
#include "run/RunWindow.h"

#include <QElapsedTimer>
#include <QStringList>

class BenchWindow : public RunWindow {
public:
    // Longest stretch without letting events through, with what the run sent meanwhile.
    struct Gap {
        qint64 nanoseconds = 0;
        qint64 order = 0;              // the order whose work filled it, 1 for the first; 0 before any
        qint64 statements = 0;         // statements sent in the stretch
        qint64 libraryNanoseconds = 0; // of it, spent inside the client library
    };

    BenchWindow(const BenchConnection& connection, const QDate& baseDate);

    // Call right before the run starts: stretches are measured from here.
    void startWatch();

    // In clear and without a time-out: the benchmark measures the run, not the network's end.
    RunConnection connection() const override {
        return {
            ServerPort(m_connection.port),
            {m_connection.host, m_connection.port, m_connection.database, m_connection.user, m_connection.password}};
    }
    BaseDate baseDate() const override { return BaseDate::fromDate(m_baseDate); }
    qint64 movementType() const override { return 0; }
    qint64 company() const override { return 1; }
    qint64 commissionUser() const override { return 37; }
    void resetProgress(int maximum) override;
    void advanceProgress() override { ++m_progress; }
    void setProgressPosition(int position) override { m_progress = position; }
    void showMessage(const QString& text) override;
    void processEvents() override;
    void processEventsWhileWaiting() override;
    void closeWindow() override;

    int progressMaximum() const { return m_progressMaximum; }
    int progress() const { return m_progress; }
    qint64 eventsLetThrough() const { return m_events; }
    // Lettings-through while the run waited on the server before the first order.
    qint64 waitsLetThrough() const { return m_waits; }
    bool closed() const { return m_closed; }
    const QStringList& messages() const { return m_messages; }
    // From the start to the first order: connecting and reading the orders, in nanoseconds.
    qint64 beforeFirstOrder() const { return m_beforeFirstOrder; }
    // The longest stretch without letting events through before the first order.
    const Gap& longestWaitGap() const { return m_longestWait; }
    // The longest stretch between two lettings-through of events, or from the last one to
    // the close: one order's work.
    const Gap& longestOrderGap() const { return m_longest; }
    // Mean of those stretches, in nanoseconds.
    double meanOrderGap() const;

private:
    void endStretch(bool beforeFirstOrder);

    BenchConnection m_connection;
    QDate m_baseDate;
    QElapsedTimer m_watch;
    qint64 m_lastMark = 0;
    ClientCalls::Totals m_lastCalls;
    int m_progressMaximum = -1;
    int m_progress = 0;
    qint64 m_events = 0;
    qint64 m_waits = 0;
    qint64 m_beforeFirstOrder = 0;
    qint64 m_orderStretches = 0;
    qint64 m_orderStretchNanoseconds = 0;
    bool m_closed = false;
    QStringList m_messages;
    Gap m_longestWait;
    Gap m_longest;
};
