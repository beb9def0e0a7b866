// What only the client library under the QMYSQL driver (MariaDB Connector/C) can tell of a
// session: whether it is encrypted, and which login methods the library can use. The driver
// says neither, and a server's own word ("Ssl_cipher") is no proof against someone in
// between, so these ask the library through the driver's handle. The one place in the
// program that touches the library's API.
#pragma once

#include <QSqlDatabase>
#include <QString>

// The TLS cipher of the open connection `db` (e.g. "TLS_AES_256_GCM_SHA384"); empty when the
// session is not encrypted, `db` is not open or is not a QMYSQL connection.
QString sessionTlsCipher(const QSqlDatabase& db);
// Whether the client library of the open connection `db` has, or can load from its plugin
// folder, the login method `name` ("caching_sha2_password", "client_ed25519", ...).
bool clientHasLoginMethod(const QSqlDatabase& db, const QString& name);
