// The data of runs asked for TLS, on the server that requires it and on the one without it:
// a small network and the refusal of a session in clear.
#pragma once

#include <QString>

// Two levels above buyer 100, two orders of this month: four records.
QString tlsRunNetwork();
// The reason a run asked for TLS gives when the session came up in clear.
QString inClearRefusal();
