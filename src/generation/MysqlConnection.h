// The one place where a QMYSQL connection takes its server and login.
#pragma once

#include "ConnectionSettings.h"

#include <QSqlDatabase>
#include <QString>

// Sets host, port, database, user and password of `db` (closed) to `settings`.
void applyConnectionSettings(QSqlDatabase& db, const ConnectionSettings& settings);
// Registers a QMYSQL connection under `name` with `settings`, not yet opened.
QSqlDatabase addMysqlConnection(const QString& name, const ConnectionSettings& settings);
