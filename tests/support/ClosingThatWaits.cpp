// The closing that waits for a write to meet it.
#include "ClosingThatWaits.h"

#include "ErpClosing.h"
#include "OwnConnection.h"

#include <QElapsedTimer>
#include <QThread>

// Joins because destroying a joinable std::thread ends the program, and hold() uses this object's
// members. With nothing waiting on the closing, this can block until the poll gives up.
ClosingThatWaits::~ClosingThatWaits() {
    if (m_thread.joinable())
        m_thread.join();
}

// The promise moves into the thread's lambda, so it outlives this call; start() then blocks until
// hold() answers it, which hold() does once on each of its paths.
QString ClosingThatWaits::start() {
    std::promise<QString> locked;
    std::future<QString> lockTaken = locked.get_future();
    m_thread = std::thread([this, locked = std::move(locked)]() mutable { hold(locked); });
    return lockTaken.get();
}

QString ClosingThatWaits::outcome() {
    if (m_thread.joinable())
        m_thread.join();
    // Read only after the join, so the thread's write to it is finished and needs no mutex. If the
    // lock was never taken it still says "never started".
    return m_outcome;
}

void ClosingThatWaits::hold(std::promise<QString>& locked) {
    OwnConnection closing(m_server);
    if (!closing.isOpen()) {
        locked.set_value(closing.error());
        return;
    }
    const QString begun = closing.value(QStringLiteral("begin"));
    const QString updated = closing.value(m_closing.isEmpty() ? ErpClosing::closing() : m_closing);
    if (!begun.isEmpty() || !updated.isEmpty()) {
        locked.set_value(begun + updated);
        return;
    }
    locked.set_value(QString());
    QElapsedTimer waited;
    waited.start();
    bool metWrite = false;
    while (!metWrite && waited.elapsed() < 60000) {
        // Counts only waits blocked by this connection's own transaction, so lock waits between
        // other transactions do not end the loop.
        metWrite = closing.value(QStringLiteral("select count(*) from information_schema.innodb_lock_waits w "
                                                "join information_schema.innodb_trx t on t.trx_id = "
                                                "w.blocking_trx_id where t.trx_mysql_thread_id = "
                                                "connection_id()")) != QLatin1String("0");
        // The server fills its transaction tables afresh only after they went unread for
        // 100 ms: a faster poll would read the same stale picture for ever.
        if (!metWrite)
            QThread::msleep(150);
    }
    const QString committed = closing.value(QStringLiteral("commit"));
    m_outcome = !metWrite ? QStringLiteral("no transaction waited on the closing") : committed;
}
