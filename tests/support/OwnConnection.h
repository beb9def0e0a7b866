// A connection of the test's own to the test's database, beside the run under test: another
// run that claims the database, or the ERP's own work. Opened on the thread that makes it, as
// a Qt SQL connection must be used there.
#pragma once

#include "database/ConnectionSettings.h"

#include <QSqlDatabase>
#include <QString>

class OwnConnection {
public:
    // Opens at once with the driver's `options`; isOpen() is false and error() says why when
    // the server refuses.
    explicit OwnConnection(const ConnectionSettings& server, const QString& options = QString());
    ~OwnConnection();
    OwnConnection(const OwnConnection&) = delete;
    OwnConnection& operator=(const OwnConnection&) = delete;

    bool isOpen() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }
    QSqlDatabase& db() { return m_db; }
    // Runs `sql`; the first column of its first row, "" without one (or for NULL), or
    // "ERROR <code>: <message>" when it fails.
    QString value(const QString& sql);
    // The server's id of this connection.
    qint64 id();
    void close() { m_db.close(); }

private:
    QString m_name;
    QSqlDatabase m_db;
    QString m_error;
};
