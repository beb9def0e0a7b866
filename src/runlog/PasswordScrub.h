// Keeping the password out of the texts that come from outside the program: the server's
// and the client library's messages, the server's version. Those may quote what they were
// given; the program's own texts (dates, host, port, database, user, names, codes, figures)
// never hold the password and are never masked: a password such as "1", "2026" or the
// database's name would otherwise garble them, and the masks would show where its
// characters stand. Every outside text passes through here on its way into the run log, the
// command's report, its standard error and the set-up check.
#pragma once

#include <QString>

// Shorter passwords are never masked: they would be found at random in any text, and the masks
// would tell more than they hide.
inline constexpr int MinMaskedPasswordLength = 4;

// The outside text `text` with every occurrence of `password` replaced by a fixed mask;
// unchanged when the password is shorter than MinMaskedPasswordLength.
QString scrubPassword(const QString& text, const QString& password);
