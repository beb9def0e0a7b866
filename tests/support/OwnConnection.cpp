// A connection of the test's own beside the run under test.
#include "OwnConnection.h"

#include "database/MysqlConnection.h"

#include <QAtomicInt>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// Qt keeps connections by name, per process: each needs its own, whatever thread makes it.
QString uniqueName() {
    static QAtomicInt counter;
    return QStringLiteral("own_connection_%1").arg(counter.fetchAndAddRelaxed(1));
}

} // namespace

OwnConnection::OwnConnection(const ConnectionSettings& server, const QString& options) : m_name(uniqueName()) {
    m_db = addMysqlConnection(m_name, server);
    m_db.setConnectOptions(options);
    if (!m_db.open())
        m_error = m_db.lastError().text();
}

OwnConnection::~OwnConnection() {
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_name);
}

QString OwnConnection::value(const QString& sql) {
    QSqlQuery query(m_db);
    if (!query.exec(sql))
        return QStringLiteral("ERROR %1: %2").arg(query.lastError().nativeErrorCode(), query.lastError().text());
    return query.next() ? query.value(0).toString() : QString();
}

qint64 OwnConnection::id() {
    return value(QStringLiteral("SELECT CONNECTION_ID()")).toLongLong();
}
