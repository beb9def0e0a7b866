// The text of a failure as the operator reads it.
#pragma once

#include <QString>

// Call only inside a catch block: the message of the exception being handled. Our own
// failures carry their text whole, others only as the bytes of what(); anything that is not
// an exception reads as `unknown`.
QString currentFailureMessage(const QString& unknown);
