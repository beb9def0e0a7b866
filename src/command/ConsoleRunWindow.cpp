// The window of a command run, on the console.
#include "command/ConsoleRunWindow.h"

#include "runlog/PasswordScrub.h"

#include <QLocale>

namespace {
// Often enough to look alive, seldom enough to cost nothing beside the run.
constexpr qint64 RedrawIntervalMs = 250;

// Hours are not wrapped at a day and widen past two digits: 3725 seconds give 01:02:05, 360000
// give 100:00:00.
QString durationText(qint64 seconds) {
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}
} // namespace

ConsoleRunWindow::ConsoleRunWindow(const CommandSettings& settings, ConsoleOutput& console)
    : m_settings(settings), m_console(console) {}

void ConsoleRunWindow::resetProgress(int maximum) {
    m_maximum = maximum;
    m_done = 0;
    m_walk.start();
    m_lastDrawnMs = -1;
    drawProgress();
}

void ConsoleRunWindow::advanceProgress() {
    ++m_done;
    // The last order is drawn even inside the redraw interval, or the line could end short of the
    // total.
    if (m_done == m_maximum || m_walk.elapsed() - m_lastDrawnMs >= RedrawIntervalMs)
        drawProgress();
}

// Moves the count without drawing; the new position shows at the next draw.
void ConsoleRunWindow::setProgressPosition(int position) {
    m_done = position;
}

void ConsoleRunWindow::drawProgress() {
    if (!m_showsProgress || !m_console.errorIsTerminal())
        return;
    m_lastDrawnMs = m_walk.elapsed();
    static const QLocale brazil(QLocale::Portuguese, QLocale::Brazil);
    QString line = QStringLiteral("%1 de %2 pedidos").arg(m_done).arg(m_maximum);
    const double seconds = m_lastDrawnMs / 1000.0;
    // With nothing done or no time elapsed the divisions below have no usable speed, so only the
    // count is shown. With 50 of 200 done in 10 seconds the speed is 5 per second and 150 / 5
    // leaves 00:00:30; the added 0.5 rounds to the nearest second.
    if (m_done > 0 && seconds > 0) {
        const double perSecond = m_done / seconds;
        line +=
            QStringLiteral(", %1 pedidos/s, faltam %2")
                .arg(brazil.toString(perSecond, 'f', 1), durationText(qint64((m_maximum - m_done) / perSecond + 0.5)));
    }
    m_console.progress(line);
}

void ConsoleRunWindow::showMessage(const QString& text) {
    // The run's messages quote the server's (a failed statement's).
    m_console.error(scrubPassword(text, m_settings.password()));
}

// Only the text naming the order and member is shown, and it goes through showMessage() so that
// the password is scrubbed from it too.
void ConsoleRunWindow::showStatementFailure(const QString&, const QString& named) {
    showMessage(named);
}

void ConsoleRunWindow::closeWindow() {
    m_console.endProgress();
}
