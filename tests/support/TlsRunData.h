// The data of runs asked for TLS, on the server that requires it and on the one without it:
// a small network, the refusal of a session in clear, and the words of a client library that
// cannot verify against a CA file.
#pragma once

#include <QString>

// Two levels above buyer 100, two orders of this month: four records.
QString tlsRunNetwork();
// The reason a run asked for TLS gives when the session came up in clear.
QString inClearRefusal();
// Windows' client library verifies a CA file through crypt32's chain engine, which wine cannot
// build: under wine every connection given a CA fails with exactly these words.
QString wineCannotVerify();
