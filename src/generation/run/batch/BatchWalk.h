// Orders walked by batches: a batch's facts are read first, in a few statements. The walks then
// go over the batch in three passes, each on a route of the order walk (OrderWalk::Route):
// discovering, with the window's values and nothing written, to find which purchases the walks
// ask for (read next); gathering, order by order with the window let through and the record
// values of that moment, to collect the writes they make (each order's as one transaction, all
// sent together); and replaying, for real, with the same facts and values, each order's writes
// settled from its statements' results and each write finished from what it came to, with the
// progress bar, messages and observers as a step-by-step walk has them. A read that fails, or
// facts that do not hold what a walk asks for, walk the batch step by step instead, before
// anything of it is written.
#pragma once

#include "rules/BatchWalkSource.h"
#include "rules/FrozenWalkValues.h"
#include "rules/Order.h"
#include "run/RunObserver.h"
#include "run/batch/BatchReader.h"
#include "run/batch/GatheringRecordWriter.h"
#include "run/batch/ReplayingRecordWriter.h"

#include <QList>
#include <QVector>
#include <optional>

class DatabaseSession;
class OrderWalk;
class RunWindow;

class BatchWalk {
public:
    // Orders read and written together, at most: their facts are a fraction of a second old
    // when their writes are sent, and a batch's memory stays small whatever the period.
    static constexpr int DefaultOrdersPerBatch = 100;

    BatchWalk(OrderWalk& walk, DatabaseSession& session, RunWindow& window);
    BatchWalk(const BatchWalk&) = delete;
    BatchWalk& operator=(const BatchWalk&) = delete;

    // 0 walks every order step by step, one statement per fact, as on a server that cannot
    // take a batch's statements.
    void setOrdersPerBatch(int orders) { m_ordersPerBatch = orders; }
    int ordersPerBatch() const { return m_ordersPerBatch; }
    // Where the writes go once a batch's replay finishes them: the run's writer.
    void setWriter(RunRecordWriter& writer);
    // Told how the run reads its orders; it must outlive the walk.
    void setObserver(RunObserver& observer) { m_observer = &observer; }

    // Whether this run walks by batches: asked of the server once per run; the observer is told
    // when it walks step by step instead.
    bool start();
    // Walks a batch: read together, written together. Returns how many of its orders were
    // walked; the rest must come again in the next batch.
    int walk(const QList<Order>& batch);

private:
    // The batch's facts and the purchases its walks ask for; why not, when they cannot be read.
    std::optional<QString> readFacts(const QList<Order>& batch);
    // The writes of the batch's orders, each order let in with the values of that moment;
    // returns how many orders were let in.
    int gatherWrites(const QList<Order>& batch, QVector<FrozenWalkValues>& values);
    // Sends the gathered writes and walks the let-in orders again, each write finished from what
    // it came to; returns how many were walked: up to the first order the server stopped at.
    int finishWrites(const QList<Order>& batch, QVector<FrozenWalkValues>& values, int letIn);
    int walkStepByStep(const QList<Order>& batch, const QString& why);

    OrderWalk& m_walk;
    DatabaseSession& m_session;
    RunObserver* m_observer = &RunObserver::none();
    RunWindow& m_window;
    int m_ordersPerBatch = DefaultOrdersPerBatch;
    qsizetype m_packetBytes = 0; // the most a multi-statement of writes may take
    BatchReader m_reader;
    BatchWalkSource m_source;
    GatheringRecordWriter m_gatherer;
    ReplayingRecordWriter m_replay;
};
