// A server that stops answering (a VPN that drops, a server that hangs): the client library
// gives up after the time-out the run set (TEMPO_LIMITE) and drops the connection, with the
// same words as for any connection lost during a statement. Only the wait tells them apart.
#pragma once

#include <QString>

class QSqlError;

// Whether `error`, the failure of a statement that had waited `elapsedMs` for the server, is
// the client library's time-out of `timeoutSeconds` (0: none was set).
bool isServerSilence(const QSqlError& error, qint64 elapsedMs, int timeoutSeconds);
// What the operator reads when a run ended so: the limit, and how to raise it.
QString serverSilenceMessage(int timeoutSeconds);
