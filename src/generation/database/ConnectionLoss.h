// Whether a failed statement means the connection itself is gone.
#pragma once

class QSqlError;

// The server closed the connection (idle past its wait_timeout, killed, restarted) or the
// network dropped it: whatever the session held on the server is gone with it.
bool isConnectionLoss(const QSqlError& error);
// The same for an error number alone.
bool isConnectionLossError(int serverError);
// The client library dropped the connection while it waited for the answer to a statement
// (the time-out, or a network that broke): the server may still be working on what it was sent.
bool isLostWhileWaiting(const QSqlError& error);
