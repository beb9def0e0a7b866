// The connection of a throwaway server as scripts/erp_db.sh writes it into connection.env
// (shell assignments QUARVEL_DB_HOST=..., one a line), for the tests and the benchmarks.
#pragma once

#include "database/ConnectionSettings.h"

#include <QMap>
#include <QString>

// Reads `path`; returns false with `error` set when it cannot be read or names no host and port.
bool readConnectionFile(const QString& path, ConnectionSettings& connection, QString& error);
// Every assignment of `path`, the server's extras too (QUARVEL_DB_SSL_CA, QUARVEL_DB_ED25519_USER,
// ...); returns false with `error` set when it cannot be read.
bool readConnectionValues(const QString& path, QMap<QString, QString>& values, QString& error);
