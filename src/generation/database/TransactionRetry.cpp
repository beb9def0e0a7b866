// The retry of an order's transaction that lost a deadlock.
#include "database/TransactionRetry.h"

#include <QSqlError>

namespace {
const int ErLockWaitTimeout = 1205;
const int ErLockDeadlock = 1213;
// InnoDB's answer when an insert's wait for the table's AUTO-INC lock is broken off as a
// deadlock's: the transaction is gone as a deadlock victim's is.
const int ErAutoincReadFailed = 1467;
} // namespace

TransactionRetry::Step TransactionRetry::afterFailure(int serverError) {
    if (serverError != ErLockDeadlock && serverError != ErLockWaitTimeout && serverError != ErAutoincReadFailed)
        return Step::Fail;
    if (m_retries >= MaxRetries)
        return Step::Fail;
    ++m_retries;
    return Step::RollBackAndRetry;
}

TransactionRetry::Step TransactionRetry::afterFailure(const QSqlError& error) {
    bool isNumber = false;
    const int code = error.nativeErrorCode().toInt(&isNumber);
    return isNumber ? afterFailure(code) : Step::Fail;
}

std::chrono::milliseconds TransactionRetry::pause() const {
    // 50, 100, 200 ms: long enough for the winner of a deadlock to commit, short beside a run.
    return std::chrono::milliseconds(m_retries <= 0 ? 0 : 50 << (m_retries - 1));
}
