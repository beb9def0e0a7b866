// The text of a failure as the operator reads it.
#include "core/FailureMessage.h"

#include "core/Errors.h"

QString currentFailureMessage(const QString& unknown) {
    try {
        // Rethrows the exception being handled to sort it by type; with none being handled, this
        // would call std::terminate.
        throw;
    } catch (const AppError& error) {
        return error.message();
    } catch (const std::exception& error) {
        return QString::fromLocal8Bit(error.what());
    } catch (...) {
        return unknown;
    }
}

QString failureMessage(const std::exception_ptr& failure, const QString& unknown) {
    // std::rethrow_exception must not be given a null pointer.
    if (!failure)
        return unknown;
    try {
        std::rethrow_exception(failure);
    } catch (...) {
        // Inside this handler the stored failure is the current exception, which the bare throw in
        // currentFailureMessage() needs.
        return currentFailureMessage(unknown);
    }
}
