// The writer of a real run: an order's writes are one transaction, each member's write after
// the first behind a savepoint. By batches an order's transaction is sent whole, in one round
// trip with the batch's others; step by step each member's write is sent as the walk makes it,
// inside the order's transaction, which commits when the walk is done with the order.
#pragma once

#include "database/SqlText.h"
#include "run/RunObserver.h"
#include "run/writers/RunRecordWriter.h"

#include <QList>
#include <QVector>
#include <functional>
#include <vector>

class DatabaseSession;
class StatementRunner;

class DatabaseRecordWriter : public RunRecordWriter {
public:
    explicit DatabaseRecordWriter(StatementRunner& statements);
    // Told of what this writer writes, keeps and retries; it must outlive the writer.
    void setObserver(RunObserver& observer) { m_observer = &observer; }

    void replaceOpenRecord(const OpenRecordRemoval& removal, const CommissionRecord& record) override;
    BatchedWrite batchedWrite(const OpenRecordRemoval& removal, const CommissionRecord& record, int member) override;
    BatchedOrder batchedOrder(const QList<BatchedWrite>& writes) override;
    QVector<WriteOutcome> settleBatchedOrder(const BatchedOrder& order, const BatchedWriteResult& result) override;
    void finishBatchedWrite(const BatchedWrite& write, const WriteOutcome& outcome) override;
    // Asks the session's isolation level once: a session at REPEATABLE READ needs no statement
    // that sets it for each transaction.
    void walkStarted() override;
    void orderWalked(qint64 pedido) override;
    void beforeWait() override;
    void orderInterrupted() override;
    void walkEnded() override;
    void tellInTurn(const std::function<void()>& tell) override;

private:
    // Part of a transaction of `writes`: the members [from, to), after the transaction's start
    // unless it `continues` an open one, then COMMIT when `commit`.
    struct Piece {
        int from = 0;
        int to = 0;
        bool continues = false;
        bool orderLock = false; // one lock read for every key (by batches), or one per member
        bool commit = false;
    };

    static Piece wholeOrder(const QList<BatchedWrite>& writes);
    BatchedStatements transactionText(const QList<BatchedWrite>& writes, const Piece& piece) const;
    BatchedWriteResult send(const BatchedStatements& statements);
    // What `writes` came to once `piece`, sent as `statements`, was answered with `result`:
    // runs what the answer calls for (the whole transaction again after a deadlock or a lock
    // wait, the rest of the order after a member closed meanwhile, the commit of what was done
    // before a failed member). `outcomes` holds those of the members before the piece.
    QVector<WriteOutcome> settle(const QList<BatchedWrite>& writes, Piece piece, BatchedStatements statements,
                                 BatchedWriteResult result, QVector<WriteOutcome> outcomes);
    // The outcomes of the members of `piece` whose every statement ran, from `result`.
    static void settleWhatRan(const QList<BatchedWrite>& writes, const Piece& piece,
                              const BatchedStatements& statements, const BatchedWriteResult& result,
                              QVector<WriteOutcome>& outcomes);
    // What a failed statement at `place` (not to be tried again) calls for: the failed member's
    // outcome, and the transaction ended (committed as far as it went, or rolled back), or the
    // order going on after a member closed meanwhile. `open`: the server left the transaction
    // open. Throws a failure of the transaction's own statements.
    enum class AfterFailure { OrderSettled, RestOfOrder };
    AfterFailure settleFailure(const QList<BatchedWrite>& writes, const StatementPlace& place, bool open,
                               const BatchedWriteResult& result, QVector<WriteOutcome>& outcomes);
    // Whether `write`'s insert was stopped by a record of its key that was closed when its
    // transaction ran (asks the server once when the insert failed as its guard does).
    bool stoppedByClosedRecord(const BatchedWrite& write, const BatchedWriteResult& result);
    // The same, with a failure of that read named as the member's insert's.
    bool insertStoppedByClosedRecord(const BatchedWrite& write, const BatchedWriteResult& result);
    // Sends `statements` (the end of order `pedido`'s transaction) and throws what they fail
    // with, the order named.
    void finishTransaction(const QStringList& statements, qint64 pedido);

    // The step-by-step order's transaction: committed, then each of its writes told.
    void commitOpenOrder();
    // Sends the COMMIT of the open transaction of `writes` and settles what it answers (the
    // whole order again after a deadlock at the commit).
    QVector<WriteOutcome> commitOrder(const QList<BatchedWrite>& writes, const QVector<WriteOutcome>& outcomes);
    // What the walk told meanwhile, and after which of the order's writes.
    struct HeldTell {
        int after = 0;
        std::function<void()> tell;
    };
    // Tells each write what it came to, in their order, and what the walk told in its turn;
    // `quietly`: only what was written or passed over, with no message and nothing thrown.
    void tell(const QList<BatchedWrite>& writes, const QVector<WriteOutcome>& outcomes, const QList<HeldTell>& held,
              bool quietly = false);
    // Takes the step-by-step order's writes, outcomes and held tells, leaving none.
    void takeOrder(QList<BatchedWrite>& writes, QVector<WriteOutcome>& outcomes, QList<HeldTell>& held);

    // The write's statements up to its lock read: the isolation level where the session's is
    // not REPEATABLE READ, then BEGIN.
    QStringList transactionStart() const;
    // The insert of a record of the kind of `level` (or a bonus), guarded by `member`'s
    // variable; parsed once per variable for the whole run.
    NamedStatement& insertStatement(bool level, int member);

    bool m_sessionRepeatableRead = false;

    StatementRunner& m_statements;
    RunObserver* m_observer = &RunObserver::none();
    DatabaseSession& m_session;
    std::vector<NamedStatement> m_levelInserts;
    std::vector<NamedStatement> m_bonusInserts;

    // Step by step: the writes of the order walked now, sent in its transaction so far, and
    // what each came to, told when the transaction commits.
    QList<BatchedWrite> m_orderWrites;
    QVector<WriteOutcome> m_orderOutcomes;
    QList<HeldTell> m_heldTells;
    bool m_transactionOpen = false;
};
