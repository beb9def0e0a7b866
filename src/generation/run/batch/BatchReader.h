// Reads a batch of orders' facts into a BatchWalkSource in a few round trips: the level
// table, the members of every sponsor chain the batch climbs and the closed records of its
// orders in one multi-statement; the chains again from where a read stopped short, if one did;
// and, once the walks have named them, what the members bought.
#pragma once

#include "rules/BatchWalkSource.h"
#include "rules/Order.h"

#include <QList>

class DatabaseSession;
class QSqlQuery;

class BatchReader {
public:
    // Sponsors climbed per read of the chains: deeper chains (or a loop) are read on from
    // where the read stopped, in a few more statements at most.
    static constexpr int ChainDepthPerRead = 32;
    static constexpr int ChainReadsPerBatch = 32;

    explicit BatchReader(DatabaseSession& session);

    // The facts of `orders` (those with a positive net value are walked), closed records of
    // kind `tipo`. Throws DatabaseError when a statement fails; marks the source incomplete,
    // and reads no further, when a chain cannot be read to its end or the read ends early.
    void readFacts(const QList<Order>& orders, const QString& tipo, BatchWalkSource& source);
    // What the members in source.wanted() bought.
    void readPurchases(BatchWalkSource& source);

private:
    void readMembers(QSqlQuery& query, BatchWalkSource& source);
    static void addMissingStarts(const QList<qint64>& starts, BatchWalkSource& source);
    void readDeeperChains(BatchWalkSource& source);
    // The codes that a member read names as its sponsor and that were not read.
    QList<qint64> unreadSponsors(const BatchWalkSource& source) const;

    DatabaseSession& m_session;
};
