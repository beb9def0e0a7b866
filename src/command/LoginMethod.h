// The login method of the user --check connected as, read from the server's own description
// of the user (SHOW CREATE USER CURRENT_USER, which any user may ask of itself on MariaDB and
// MySQL): the client library does not tell which method it used.
#pragma once

#include <QString>
#include <QStringList>

// The methods `createUser` (the statement SHOW CREATE USER gives) names, in order:
// "mysql_native_password", "ed25519", "caching_sha2_password", ...; several when the user may
// log in by any of them. Never the stored hashes, which are as good as a password to some
// methods and are dropped before anything is read.
QStringList loginMethodsOf(const QString& createUser);
