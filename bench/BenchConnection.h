// The connection to the benchmark's server, as scripts/erp_db.sh writes it into
// connection.env (shell assignments QUARVEL_DB_HOST=..., one a line).
#pragma once

#include "database/ConnectionSettings.h"

#include <QSqlDatabase>
#include <QString>

class BenchConnection : public ConnectionSettings {
public:
    // Reads `path`; false with error() set when it cannot be read or lacks the host.
    bool read(const QString& path);
    // Opens a QMYSQL connection under `name`; false with error() set when that fails.
    bool open(const QString& name, QSqlDatabase& db);
    QString error() const { return m_error; }

private:
    QString m_error;
};
