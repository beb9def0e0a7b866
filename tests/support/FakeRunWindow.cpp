// The window as a generation run sees it, for tests without a window.
#include "FakeRunWindow.h"

// Copies a connection's fields into the public box values; afterwards each call from a run updates
// a count or a list and then hands over to the test's callback, if one is set. A callback runs
// inside the run's own call, so whatever it changes is in place before the run continues.
FakeRunWindow::FakeRunWindow(const ConnectionSettings& connection)
    : host(connection.host), database(connection.database), user(connection.user), password(connection.password),
      serverPort(connection.port), networkSettings(connection.network) {}

void FakeRunWindow::resetProgress(int maximum) {
    progressMaximum = maximum;
    // progressMaximum holds just the latest value, while this list keeps one entry per reset, in
    // order.
    progressMaximums << maximum;
    progressPosition = 0;
}

void FakeRunWindow::showMessage(const QString& text) {
    messages << text;
    if (onMessage)
        onMessage(text);
}

void FakeRunWindow::processEvents() {
    ++eventsLetThrough;
    if (onProcessEvents)
        onProcessEvents();
}

void FakeRunWindow::processEventsWhileWaiting() {
    ++waitsLetThrough;
    if (onWait)
        onWait();
}

void FakeRunWindow::closeWindow() {
    ++closes;
}
