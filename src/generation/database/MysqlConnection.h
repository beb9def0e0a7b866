// The one place where a QMYSQL connection takes its server, its login and the way it crosses
// the network (TLS, the CA, the time-outs), and where what the driver and the client library
// say of a connection is put in the operator's words.
#pragma once

#include "database/ConnectionSettings.h"

#include <QSqlDatabase>
#include <QString>

// The ports a server can listen on.
inline constexpr int MinPort = 1;
inline constexpr int MaxPort = 65535;

// Why a connection with `settings` must not even be tried, in the operator's words (a host,
// database, user or password holding a NUL byte, a port outside MinPort to MaxPort, an empty
// database, a CA file that cannot be read, or whose path the driver would cut); empty when it
// may be.
QString connectionRefusal(const ConnectionSettings& settings);
// The driver's connect options for `network`: the connect time-out, the read and write
// time-outs, and TLS with or without a CA. Only for settings connectionRefusal() lets through.
QString connectOptions(const NetworkSettings& network);
// Sets host, port, database, user, password and connect options of `db` (closed) to `settings`.
void applyConnectionSettings(QSqlDatabase& db, const ConnectionSettings& settings);
// Registers a QMYSQL connection under `name` with `settings`, not yet opened.
QSqlDatabase addMysqlConnection(const QString& name, const ConnectionSettings& settings);

// Why the open() of `db` with `network` failed: the server's or the client library's reason,
// with what it means when the server's certificate was refused.
QString openFailure(const QSqlDatabase& db, const NetworkSettings& network);
// Whether the open() of `db` with `network` failed because the server offered no TLS where
// it was asked for: the client left before the login, and openFailure() says so.
bool refusedWithoutTls(const QSqlDatabase& db, const NetworkSettings& network);
// Why the just opened `db` must not be used: TLS was asked for and the client library has no
// TLS layer under the session (a server, or anyone in between, that offers none gets a
// session in clear without a word). Empty when the session may be used.
QString unencryptedRefusal(const QSqlDatabase& db, const NetworkSettings& network);
