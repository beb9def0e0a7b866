// A test's own connection to one server or cluster node, naming no database (the tests name
// tables with their database), that keeps the server's error code and message of a failed
// statement for the test to compare exactly.
#pragma once

#include "database/ConnectionSettings.h"

#include <QString>
#include <QStringList>

class NodeConnection {
public:
    // Opens at once; isOpen() is false and error() says why when the server refuses.
    NodeConnection(const ConnectionSettings& node, const QString& label);
    ~NodeConnection();
    NodeConnection(const NodeConnection&) = delete;
    NodeConnection& operator=(const NodeConnection&) = delete;

    bool isOpen() const { return m_open; }
    // Why the connection or the last failed statement failed: "code: message in: statement".
    QString error() const { return m_error; }
    // Runs `sql`; false on failure, with code(), message() and error() set.
    bool exec(const QString& sql);
    // The first column of the last successful statement, one entry a row.
    QStringList values() const { return m_values; }
    // The server's error number and text of the last failed statement.
    QString code() const { return m_code; }
    QString message() const { return m_message; }

private:
    bool m_open = false;
    QString m_name;
    QString m_error;
    QString m_code;
    QString m_message;
    QStringList m_values;
};
