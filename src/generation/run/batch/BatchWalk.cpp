// A batch of orders: read together, written together, walked as step by step.
#include "run/batch/BatchWalk.h"

#include "database/DatabaseSession.h"
#include "database/QueryValues.h"
#include "database/RecursiveQuerySupport.h"
#include "rules/CommissionKinds.h"
#include "run/RunObserver.h"
#include "run/RunWindow.h"
#include "run/walk/OrderWalk.h"
#include "run/writers/BatchedWriteSender.h"
#include "statements/BatchStatements.h"

#include "core/Errors.h"

#include <QScopeGuard>
#include <algorithm>

namespace {
// The writes of a batch go in multi-statements well under the server's packet limit: a
// statement over it drops the connection, and nothing would be left to fall back on.
qsizetype writePacketBytes(qint64 maxAllowedPacket) {
    constexpr qint64 Least = 16 * 1024;
    constexpr qint64 Most = 1024 * 1024;
    return static_cast<qsizetype>(std::clamp(maxAllowedPacket / 2, Least, Most));
}

QString incompleteChains() {
    return QStringLiteral("as cadeias de patrocinadores do lote não puderam ser lidas inteiras");
}
} // namespace

BatchWalk::BatchWalk(OrderWalk& walk, DatabaseSession& session, RunWindow& window)
    : m_walk(walk), m_session(session), m_window(window), m_reader(session), m_gatherer(walk.writer()),
      m_replay(walk.writer()) {
    m_replay.setOnDivert([this] { m_walk.routeStepByStep(); });
}

void BatchWalk::setWriter(RunRecordWriter& writer) {
    m_gatherer.setTarget(writer);
    m_replay.setTarget(writer);
}

bool BatchWalk::start() {
    if (m_ordersPerBatch <= 0)
        return false;
    QString version;
    qint64 packet = 0;
    try {
        m_session.lookup(serverLimitsStatement(), [&](QSqlQuery& query) {
            if (query.next()) {
                version = textAt(query, 0);
                packet = codeAt(query, 1);
            }
        });
    } catch (const DatabaseError& error) {
        m_observer->walkingStepByStep(
            QStringLiteral("a versão do servidor não pôde ser lida (%1)").arg(error.message()));
        return false;
    }
    if (!serverRunsRecursiveQueries(version)) {
        m_observer->walkingStepByStep(
            QStringLiteral("o servidor (%1) não lê consultas recursivas (WITH RECURSIVE)").arg(version));
        return false;
    }
    m_packetBytes = writePacketBytes(packet);
    return true;
}

int BatchWalk::walk(const QList<Order>& batch) {
    const auto restore = qScopeGuard([this] {
        m_source.clear();
        m_walk.routeStepByStep();
    });
    if (const std::optional<QString> failure = readFacts(batch))
        return walkStepByStep(batch, *failure);
    // An edit in the window while it is let through counts from the next order on, as in a
    // step-by-step walk: each order's values are those of the moment it was let in.
    QVector<FrozenWalkValues> values(batch.size());
    const int letIn = gatherWrites(batch, values);
    // Nothing gathered on facts that fell short is sent.
    if (m_source.incomplete())
        return walkStepByStep(batch, incompleteChains());
    return finishWrites(batch, values, letIn);
}

// The passes before the replay may meet a fact the batch was not given: they note it and go on
// as for a missing row, and what they found is thrown away, before anything of it is read on or
// sent.
std::optional<QString> BatchWalk::readFacts(const QList<Order>& batch) {
    try {
        m_reader.readFacts(batch, LevelCommissionKind, m_source);
        if (m_source.incomplete())
            return incompleteChains();
        m_source.setMissingFact(BatchWalkSource::MissingFact::Noted);
        m_walk.routeDiscovering(m_source);
        m_source.setDiscovering(true);
        for (const Order& order : batch) {
            if (order.paid)
                m_walk.walkPaid(order);
            if (m_walk.walkStopped() || m_source.incomplete())
                break;
        }
        m_source.setDiscovering(false);
        if (m_source.incomplete())
            return incompleteChains();
        m_reader.readPurchases(m_source);
    } catch (const DatabaseError& error) {
        return error.message();
    }
    return std::nullopt;
}

int BatchWalk::gatherWrites(const QList<Order>& batch, QVector<FrozenWalkValues>& values) {
    m_gatherer.clear();
    int letIn = 0;
    while (letIn < batch.size()) {
        const Order& order = batch[letIn];
        m_walk.letIn();
        values[letIn] = m_walk.valuesNow();
        m_walk.routeGathering(m_source, m_gatherer, values[letIn]);
        ++letIn;
        if (order.paid)
            m_walk.walkPaid(order);
        if (m_source.incomplete())
            break;
        m_gatherer.orderGathered();
        // An empty level table, or a record that cannot be written: the replay meets the same
        // stop at this order, and the run may end there.
        if (m_walk.walkStopped())
            break;
    }
    return letIn;
}

int BatchWalk::finishWrites(const QList<Order>& batch, QVector<FrozenWalkValues>& values, int letIn) {
    const QVector<BatchedWriteResult> results =
        sendBatchedStatements(m_session, m_gatherer.statements(), m_packetBytes);
    m_replay.start(m_gatherer.orders(), results);
    m_gatherer.clear();
    // The replay walks the orders again on the facts and values the gathering found whole, so
    // it asks for nothing the batch lacks; should it ever, the run fails rather than write on a
    // guess.
    m_source.setMissingFact(BatchWalkSource::MissingFact::Fails);
    for (int i = 0; i < letIn; ++i) {
        // A write that did not run as sent diverts the rest of its order to the step-by-step
        // route; that order is then the batch's last walked (stoppedAtOrder()), so every order
        // walked here starts on the replaying route.
        m_walk.routeReplaying(m_source, m_replay, values[i]);
        // The bar stepped over the batch as its orders were let in; it stands on each order
        // again as the order's writes are finished, so that a failure is shown with the bar on
        // its own order.
        m_window.setProgressPosition(m_walk.ordersWalked() + 1);
        m_replay.orderStarts();
        m_walk.finish(batch[i]);
        m_replay.orderFinished();
        // The server stopped at this order's statements: the batch's later orders were not
        // sent, and come again in the next batch, read afresh.
        if (m_replay.stoppedAtOrder())
            return i + 1;
    }
    return letIn;
}

int BatchWalk::walkStepByStep(const QList<Order>& batch, const QString& why) {
    m_observer->batchReadFailed(why);
    m_source.clear();
    m_walk.routeStepByStep();
    for (const Order& order : batch)
        m_walk.walk(order);
    return int(batch.size());
}
