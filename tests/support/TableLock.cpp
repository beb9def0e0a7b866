// A table lock with a deadline.
#include "TableLock.h"

#include "database/MysqlConnection.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QVariant>
#include <chrono>

// Learns its session id, takes the lock, then starts a thread that sleeps on a future until it is
// released or the deadline passes. release() and the destructor both fulfil the promise and join
// that thread, so it does not outlive the members it uses.
TableLock::TableLock(ErpTestDatabase& db, const QString& table, int deadlineSeconds) : m_query(db.admin()) {
    if (!m_query.exec(QStringLiteral("select connection_id()")) || !m_query.next()) {
        m_error = m_query.lastError().text();
        return;
    }
    // Read before locking, since the watch must name this session from another connection.
    const qint64 session = m_query.value(0).toLongLong();
    if (!m_query.exec(QStringLiteral("lock tables %1 write").arg(table))) {
        m_error = m_query.lastError().text();
        return;
    }
    // Reached only with the lock taken; after an earlier return no thread exists and stopWatch()
    // does nothing.
    m_held = true;
    // The watch has a connection of its own, made and used on its own thread.
    m_watch =
        std::thread([this, server = db.connection(), session, deadlineSeconds, released = m_released.get_future()] {
            if (released.wait_for(std::chrono::seconds(deadlineSeconds)) == std::future_status::ready)
                return;
            m_expired = true;
            const QString name = QStringLiteral("lockwatch_%1").arg(session);
            {
                // The inner block destroys the handle before removeDatabase(), which needs the
                // connection to be out of use.
                QSqlDatabase killer = addMysqlConnection(name, server);
                if (killer.open())
                    QSqlQuery(killer).exec(QStringLiteral("kill %1").arg(session));
                killer.close();
            }
            QSqlDatabase::removeDatabase(name);
        });
}

TableLock::~TableLock() {
    stopWatch();
}

bool TableLock::release() {
    // Joined before unlocking, so the watch cannot kill the session midway through the unlock.
    stopWatch();
    if (!m_held)
        return false;
    m_held = false;
    return m_query.exec(QStringLiteral("unlock tables"));
}

void TableLock::stopWatch() {
    // After release() the destructor comes here again; a second set_value() would throw.
    if (!m_watch.joinable())
        return;
    m_released.set_value();
    m_watch.join();
}
