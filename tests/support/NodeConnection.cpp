// One named QMYSQL connection per object, removed with it.
#include "NodeConnection.h"

#include "database/MysqlConnection.h"

#include <QAtomicInt>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

// Registers a connection under a name made unique by a process-wide counter and opens it at once;
// later calls find it again by that name instead of holding a handle. Statements then leave their
// outcome in the fields, a success filling the values and a failure the code, message and error.
NodeConnection::NodeConnection(const ConnectionSettings& node, const QString& label) {
    static QAtomicInt counter;
    m_name = QStringLiteral("node_%1_%2").arg(label).arg(counter.fetchAndAddRelaxed(1));
    ConnectionSettings withoutDatabase = node;
    // Without a default database, login does not depend on one existing on the node.
    withoutDatabase.database.clear();
    QSqlDatabase db = addMysqlConnection(m_name, withoutDatabase);
    m_open = db.open();
    if (!m_open)
        m_error = db.lastError().text();
}

NodeConnection::~NodeConnection() {
    // The false keeps Qt from reopening a closed connection merely to close it.
    QSqlDatabase::database(m_name, false).close();
    QSqlDatabase::removeDatabase(m_name);
}

bool NodeConnection::exec(const QString& sql) {
    QSqlQuery query(QSqlDatabase::database(m_name, false));
    if (query.exec(sql)) {
        // Cleared only on success: after a failure values() still holds the previous successful
        // statement's rows, just as code() and message() outlast a later success.
        m_values.clear();
        while (query.next())
            m_values << query.value(0).toString();
        return true;
    }
    m_code = query.lastError().nativeErrorCode();
    m_message = query.lastError().databaseText();
    m_error = m_code + QStringLiteral(": ") + m_message + QStringLiteral(" in: ") + sql;
    return false;
}
