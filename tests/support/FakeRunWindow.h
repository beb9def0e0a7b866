// A RunWindow without a window: the values a front end gives, set directly, and a record of what the run did to
// the window (progress, messages, events let through, close).
#pragma once

#include "ErpTestDatabase.h"
#include "run/RunWindow.h"

#include <QStringList>
#include <functional>

class FakeRunWindow : public RunWindow {
public:
    FakeRunWindow() = default;
    // Boxes filled for the test database, base date blank, movement type 0.
    explicit FakeRunWindow(const ConnectionSettings& connection);

    QString host, database, user, password;
    ServerPort serverPort;
    NetworkSettings networkSettings; // none: in clear, no time-out
    BaseDate base;                   // blank: the server's current month
    qint64 tipoMovimento = 0;
    qint64 empresa = 1;
    qint64 usuario = 37;
    QString refusal; // valuesRefusal(): why the codes cannot be written; empty: they can

    int progressMaximum = -1;
    int progressPosition = -1;
    QList<int> progressMaximums;
    QStringList messages;
    int eventsLetThrough = 0;
    int waitsLetThrough = 0; // processEventsWhileWaiting() calls
    int closes = 0;
    // Called at each processEvents(), e.g. to change a box in the middle of a run.
    std::function<void()> onProcessEvents;
    // Called at each processEventsWhileWaiting().
    std::function<void()> onWait;
    // Called with each message while its box would be open, e.g. to see what the run still
    // holds on the server meanwhile.
    std::function<void(const QString&)> onMessage;

    void setBaseDate(const QDate& date) { base = BaseDate::fromDate(date); }

    RunConnection connection() const override {
        return {serverPort, {host, serverPort.number(), database, user, password, networkSettings}};
    }
    BaseDate baseDate() const override { return base; }
    qint64 movementType() const override { return tipoMovimento; }
    qint64 company() const override { return empresa; }
    qint64 commissionUser() const override { return usuario; }
    QString valuesRefusal() const override { return refusal; }
    void resetProgress(int maximum) override;
    void advanceProgress() override { ++progressPosition; }
    void setProgressPosition(int position) override { progressPosition = position; }
    void showMessage(const QString& text) override;
    void processEvents() override;
    void processEventsWhileWaiting() override;
    void closeWindow() override;
};
