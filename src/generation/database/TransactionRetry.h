// What an order's transaction does when the server refuses it: a deadlock victim (1213, also
// Galera's certification failure on a cluster; 1467, an AUTO-INC lock wait broken off as one)
// or a lock wait that timed out (1205) is rolled
// back and run again whole, a bounded number of times with a short pause; any other failure
// fails as it always did. Counts the retries for the log and the report.
#pragma once

#include <chrono>

class QSqlError;

class TransactionRetry {
public:
    enum class Step {
        Fail,             // let the failure end the transaction as before
        RollBackAndRetry, // send ROLLBACK, pause(), then run the whole transaction again
    };
    // Retries after the first try, per transaction.
    static constexpr int MaxRetries = 3;

    // After a failed try of the transaction: the server's error number decides, and a retry it
    // allows is counted. A deadlock victim's transaction is already rolled back by the server;
    // a lock wait time-out leaves it open, with the statements before the one that waited in
    // effect, so the ROLLBACK must come before the transaction starts again.
    Step afterFailure(int serverError);
    Step afterFailure(const QSqlError& error);
    // Retries allowed so far.
    int retries() const { return m_retries; }
    // The pause before the retry just allowed; it grows with each one.
    std::chrono::milliseconds pause() const;

private:
    int m_retries = 0;
};
