// A table locked by a session of the test's own, so that the server holds back a run's
// statement on it until the test lets go. Should the run block the thread that would let go,
// the lock's session is killed after a deadline, so the test fails instead of hanging.
#pragma once

#include "ErpTestDatabase.h"

#include <QSqlQuery>
#include <QString>
#include <atomic>
#include <future>
#include <thread>

class TableLock {
public:
    // Locks `table` for writing on the admin connection of `db`; check isHeld().
    TableLock(ErpTestDatabase& db, const QString& table, int deadlineSeconds = 20);
    ~TableLock();
    TableLock(const TableLock&) = delete;
    TableLock& operator=(const TableLock&) = delete;

    bool isHeld() const { return m_held; }
    QString error() const { return m_error; }
    // Unlocks; call from the thread that locked.
    bool release();
    // Whether the deadline came first and the session was killed.
    bool expired() const { return m_expired; }

private:
    void stopWatch();

    QSqlQuery m_query;
    bool m_held = false;
    QString m_error;
    std::promise<void> m_released;
    std::atomic<bool> m_expired{false};
    std::thread m_watch;
};
