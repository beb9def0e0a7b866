// The claim on a single server: a user-level lock (GET_LOCK) of the run's own connection,
// named after the database. It needs no privilege and writes nothing, and the server lets it
// go the moment the connection ends, however the run ended.
#pragma once

#include "claim/ClaimKeeper.h"

#include <QSqlDatabase>

class ServerLockClaim : public ClaimKeeper {
public:
    explicit ServerLockClaim(QSqlDatabase& db) : m_db(db) {}

    std::optional<RunHolder> take() override;
    ClaimCheck check() override;
    void release() override;
    std::optional<RunHolder> currentHolder() override;

    // The lock's name as the server computes it: one lock per database on that server.
    static QString lockName();

private:
    QSqlDatabase& m_db;
    // The connection that took the lock: a client library that connects again behind the
    // run's back has a new one, and the lock went with the old.
    qint64 m_connectionId = 0;
};
