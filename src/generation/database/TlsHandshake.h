// TLS the QMYSQL driver cannot ask for. Qt 6.4's driver creates the client library's handle
// inside open() and takes no option for the name check or for refusing a server without TLS
// at the handshake, so nothing can be set on the handle from outside before it connects. The
// client library itself (MariaDB Connector/C) hands a handle to a connection handler, before
// connecting, when the host is written "<handler>://<host>": the program registers one such
// handler, and a connection that asks for TLS gives the driver its host that way. The handler
// sets the library's own options (TLS required, the CA file, the name check) and connects to
// the real host; everything after the connection is the driver's, unchanged.
#pragma once

#include "database/NetworkSettings.h"

#include <QString>

// Why a connect through the handler failed, where the library's message alone does not say.
enum class TlsRefusal {
    None,
    ServerWithoutTls,    // the server's greeting offers no TLS: left before the login
    NameNotInCertificate // the certificate chains to the CA but does not name the host
};

// The host to give the driver for connection `connectionName` to `host` with `network`'s TLS
// (only for network.tls): the handler's form, which it takes apart again.
QString tlsHandshakeHost(const QString& connectionName, const QString& host, const NetworkSettings& network);
// The host connection `connectionName` was last routed to; empty when none was.
QString tlsHandshakeTarget(const QString& connectionName);
// Why the last connect of `connectionName` through the handler failed; None when it did not,
// or when the library's message says it all.
TlsRefusal lastTlsRefusal(const QString& connectionName);
