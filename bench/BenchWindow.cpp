// The benchmark's window without a window.
#include "BenchWindow.h"

#include <QCoreApplication>
#include <QTextStream>

// Times a run by cutting it into stretches: letting events through, or closing, ends one stretch,
// and the next is measured from there. While m_events is 0 a stretch counts as waiting before the
// first order, afterwards as order work. startWatch must come first, since the time marks and call
// totals start from it.
BenchWindow::BenchWindow(const BenchConnection& connection, const QDate& baseDate)
    : m_connection(connection), m_baseDate(baseDate) {}

void BenchWindow::startWatch() {
    m_watch.start();
    m_lastMark = 0;
    m_lastCalls = ClientCalls::totals();
}

void BenchWindow::resetProgress(int maximum) {
    m_progressMaximum = maximum;
    m_progress = 0;
}

void BenchWindow::showMessage(const QString& text) {
    // A benchmark has nobody to click the box away: the text goes to the log and the run goes on.
    m_messages << text;
    QTextStream(stderr) << "message box: " << text << '\n';
}

void BenchWindow::endStretch(bool beforeFirstOrder) {
    const qint64 now = m_watch.nsecsElapsed();
    const ClientCalls::Totals calls = ClientCalls::totals();
    const ClientCalls::Totals sent = calls - m_lastCalls;
    Gap gap;
    gap.nanoseconds = now - m_lastMark;
    gap.order = m_events;
    gap.statements = sent.roundTrips();
    gap.libraryNanoseconds = sent.libraryNanoseconds();
    if (beforeFirstOrder) {
        if (gap.nanoseconds > m_longestWait.nanoseconds)
            m_longestWait = gap;
    } else {
        ++m_orderStretches;
        m_orderStretchNanoseconds += gap.nanoseconds;
        if (gap.nanoseconds > m_longest.nanoseconds)
            m_longest = gap;
    }
    m_lastMark = now;
    m_lastCalls = calls;
}

void BenchWindow::processEvents() {
    // Runs before m_events goes up, so the first call closes the waiting stretch, and the stretch
    // that the second call ends is labelled order 1.
    endStretch(m_events == 0);
    if (m_events == 0)
        m_beforeFirstOrder = m_watch.nsecsElapsed();
    ++m_events;
    QCoreApplication::processEvents();
    // The time spent letting events through belongs to no order.
    m_lastMark = m_watch.nsecsElapsed();
}

void BenchWindow::processEventsWhileWaiting() {
    // Passing true keeps these waits out of the order count and mean, whatever m_events holds.
    endStretch(true);
    ++m_waits;
    QCoreApplication::processEvents();
    m_lastMark = m_watch.nsecsElapsed();
}

void BenchWindow::closeWindow() {
    if (m_events == 0)
        m_beforeFirstOrder = m_watch.nsecsElapsed();
    endStretch(m_events == 0);
    m_closed = true;
}

double BenchWindow::meanOrderGap() const {
    // Without any order stretch the mean is 0 instead of a division by zero.
    return m_orderStretches == 0 ? 0.0 : static_cast<double>(m_orderStretchNanoseconds) / m_orderStretches;
}
