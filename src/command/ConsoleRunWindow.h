// The window a command run talks to: the settings give the values the boxes would, a message is a line
// on standard error that waits for nobody, the progress bar is a line on a terminal with
// the orders done, the speed and the time left, and closing does nothing.
#pragma once

#include "command/CommandSettings.h"
#include "command/ConsoleOutput.h"
#include "run/RunWindow.h"

#include <QElapsedTimer>

class ConsoleRunWindow : public RunWindow {
public:
    ConsoleRunWindow(const CommandSettings& settings, ConsoleOutput& console);

    RunConnection connection() const override { return {m_settings.port(), m_settings.connection()}; }
    BaseDate baseDate() const override { return m_settings.baseDate(); }
    qint64 movementType() const override { return m_settings.movementType(); }
    qint64 company() const override { return m_settings.company(); }
    qint64 commissionUser() const override { return m_settings.commissionUser(); }

    // An explanation of a few orders draws no progress line.
    void setShowsProgress(bool shows) { m_showsProgress = shows; }

    void resetProgress(int maximum) override;
    void advanceProgress() override;
    void setProgressPosition(int position) override;
    void showMessage(const QString& text) override;
    // A line of its own for a failed statement, naming its order and member.
    void showStatementFailure(const QString& message, const QString& named) override;
    void processEvents() override {}
    void processEventsWhileWaiting() override {}
    void closeWindow() override;

private:
    void drawProgress();

    const CommandSettings& m_settings;
    ConsoleOutput& m_console;
    bool m_showsProgress = true;
    int m_maximum = 0;
    int m_done = 0;
    QElapsedTimer m_walk;
    qint64 m_lastDrawnMs = -1;
};
