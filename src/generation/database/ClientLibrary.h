// What only the client library under the QMYSQL driver (MariaDB Connector/C) can tell of a
// session: whether it is encrypted, and which login methods the library can use. The driver
// says neither, and a server's own word ("Ssl_cipher") is no proof against someone in
// between, so these ask the library through the driver's handle. With TlsHandshake.h (which
// sets the library's TLS options before a connection), the only place in the program that
// touches the library's API.
#pragma once

#include <QSqlDatabase>
#include <QString>

// Whether the open QMYSQL connection `db` is encrypted: the library has a TLS layer under it.
// False for a closed connection or another driver. The one answer to ask before trusting a
// session with TLS: the cipher's name alone is not enough, as Windows' TLS (schannel) may
// leave it unnamed.
bool sessionIsEncrypted(const QSqlDatabase& db);
// The TLS protocol of the session ("TLSv1.3"); empty when it is not encrypted.
QString sessionTlsVersion(const QSqlDatabase& db);
// The TLS cipher of the session (e.g. "TLS_AES_256_GCM_SHA384"); empty when it is not
// encrypted, or when the library cannot name it.
QString sessionTlsCipher(const QSqlDatabase& db);
// Whether the client library of the open connection `db` has, or can load from its plugin
// folder, the login method `name` ("caching_sha2_password", "client_ed25519", ...).
bool clientHasLoginMethod(const QSqlDatabase& db, const QString& name);
