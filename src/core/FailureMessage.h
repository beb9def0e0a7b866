// The text of a failure as the operator reads it.
#pragma once

#include <QString>
#include <exception>

// Call only inside a catch block: the message of the exception being handled. Our own
// failures carry their text whole, others only as the bytes of what(); anything that is not
// an exception reads as `unknown`.
QString currentFailureMessage(const QString& unknown);
// The message of `failure`, as currentFailureMessage() reads it.
QString failureMessage(const std::exception_ptr& failure, const QString& unknown);
