// The ERP's closing held open halfway: its lock on order 3's open record taken, on a connection
// of its own thread, and committed only once another transaction waits for that lock, so that
// a member's write is certain to have met the closing while it ran.
#pragma once

#include "database/ConnectionSettings.h"

#include <QString>
#include <future>
#include <thread>

class ClosingThatWaits {
public:
    // `closing`: the statement held open; the closing of order 3's open level records unless told.
    explicit ClosingThatWaits(const ConnectionSettings& server, const QString& closing = QString())
        : m_server(server), m_closing(closing) {}
    ~ClosingThatWaits();
    ClosingThatWaits(const ClosingThatWaits&) = delete;
    ClosingThatWaits& operator=(const ClosingThatWaits&) = delete;

    // Returns once the closing holds its lock: "" or why it could not.
    QString start();
    // "" when the closing committed after a transaction waited on it; otherwise why not.
    QString outcome();

private:
    void hold(std::promise<QString>& locked);

    ConnectionSettings m_server;
    QString m_closing;
    std::thread m_thread;
    QString m_outcome = QStringLiteral("never started");
};
