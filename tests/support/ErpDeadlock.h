// The ERP's own work meeting a run in a deadlock, on a connection of its own thread: heavier
// than the run's transaction (50 rows of its own in `trabalho_do_erp`, a table the test's script
// makes), it holds one lock, waits until a transaction waits on it, then asks for another that
// the run holds, and rolls back. The server picks the run's transaction as the victim.
#pragma once

#include "database/ConnectionSettings.h"

#include <QString>
#include <future>
#include <thread>

class ErpDeadlock {
public:
    // `held` and `asked`: locking reads, the first run at once, the second once the run waits.
    ErpDeadlock(const ConnectionSettings& server, const QString& held, const QString& asked);
    ~ErpDeadlock();
    ErpDeadlock(const ErpDeadlock&) = delete;
    ErpDeadlock& operator=(const ErpDeadlock&) = delete;

    // Returns once the first lock is held.
    void waitUntilHolding();
    // What each step answered, joined by '|' (OwnConnection::value()); "run waits" or "run
    // never waited" stands between the two locks.
    QString outcome();

private:
    void work(const ConnectionSettings& server, const QString& held, const QString& asked);

    std::promise<void> m_holding;
    std::future<void> m_holdingFuture;
    std::promise<QString> m_outcome;
    std::future<QString> m_seen;
    std::thread m_thread;
};
