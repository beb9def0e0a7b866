// The retry of a member's transaction that lost a deadlock.
#include "database/TransactionRetry.h"

#include <QSqlError>

namespace {
const int ErLockWaitTimeout = 1205;
const int ErLockDeadlock = 1213;
} // namespace

TransactionRetry::Step TransactionRetry::afterFailure(int serverError) {
    if (serverError != ErLockDeadlock && serverError != ErLockWaitTimeout)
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
