// What a run tells whoever watches it (the run log, the command's report): every event that
// changes what the run wrote or why it stopped. Each call has a default that does nothing,
// so a watcher overrides only what it counts.
#pragma once

#include "rules/CommissionRecord.h"
#include "run/FailedMember.h"
#include "run/RunEnding.h"
#include "statements/StoredAmounts.h"

#include <QDate>
#include <QString>

class RunObserver {
public:
    virtual ~RunObserver() = default;
    // Watches nothing: the observer of a run nobody watches.
    static RunObserver& none() {
        static RunObserver nobody;
        return nobody;
    }

    // The host is set and the run begins: orders closed since `base`, or in the server's
    // current month when `base` is null; only those of `movementType` unless it is 0.
    virtual void runStarted(const QDate& base, qint64 movementType) {
        Q_UNUSED(base);
        Q_UNUSED(movementType);
    }
    // A period given as the server's previous month starts on `since`, as the server read it.
    virtual void periodStarts(const QDate& since) { Q_UNUSED(since); }
    // The connection was refused or the server did not answer: `reason` is the server's or
    // the client library's text (never the password).
    virtual void connectionFailed(const QString& reason) { Q_UNUSED(reason); }
    // Connected: the types of comissao_clie's amount columns, read once (as computed when they
    // could not be read). Every record told after it was written as computed; what the table
    // holds of it is `amounts.stored(record)`.
    virtual void amountsStoredAs(const StoredAmounts& amounts) { Q_UNUSED(amounts); }
    // The period's orders were read: `count` orders will be walked.
    virtual void ordersSelected(int count) { Q_UNUSED(count); }
    // One order walked; `paid` is false when its net value was 0 or less and it was skipped.
    virtual void orderWalked(qint64 pedido, bool paid) {
        Q_UNUSED(pedido);
        Q_UNUSED(paid);
    }
    // `record` was written in place of `replaced` open records (in a preview: would be, and
    // `replaced` is what the removal would take).
    virtual void recordWritten(const CommissionRecord& record, int replaced) {
        Q_UNUSED(record);
        Q_UNUSED(replaced);
    }
    // A preview only: an open record of an earlier run, of an order the preview walked, that
    // no new record would replace, so a run would leave it in place.
    virtual void openRecordLeftInPlace(const CommissionRecord& record) { Q_UNUSED(record); }
    // A preview only: an open record of an earlier run, of an order the preview walked, that a
    // new record would replace.
    virtual void openRecordReplaced(const CommissionRecord& record) { Q_UNUSED(record); }
    // A preview only: those open records could not be read (the preview itself goes on, as
    // the run it shows would).
    virtual void openRecordsLeftInPlaceUnread(const QString& message) { Q_UNUSED(message); }
    // The member has a closed record of the kind for the order and is passed over (a level's
    // of the run's company; a bonus's of any company).
    virtual void closedRecordKept(qint64 pedido, qint64 cliente, const QString& tipo) {
        Q_UNUSED(pedido);
        Q_UNUSED(cliente);
        Q_UNUSED(tipo);
    }
    // The member's record was not written because the ERP closed a record of its key after the
    // run had read that none was closed: the run went on as for a closed record, and told
    // closedRecordKept() too.
    virtual void recordClosedDuringRun(const CommissionRecord& record) { Q_UNUSED(record); }
    // A closed-record check failed (the member is left alone) or a level removal failed (the
    // member gets no new record): `member` keeps whatever open record it had, and the run goes
    // on. `message` names the order and the member before the server's words (FailedMember.h);
    // the window's box shows the server's words as ExecutaSQL always did.
    virtual void checkFailed(const QString& message, const FailedMember& member) {
        Q_UNUSED(message);
        Q_UNUSED(member);
    }
    virtual void removalFailed(const QString& message, const FailedMember& member) {
        Q_UNUSED(message);
        Q_UNUSED(member);
    }
    // The level table is empty: nothing can be paid and the run stops.
    virtual void levelTableEmpty() {}
    // A statement failed and ended the run with the server's message.
    virtual void runFailed(const QString& message) { Q_UNUSED(message); }
    // The run gave up on its connection while the server may still have been working on what
    // it sent, and ended that work there (ServerStatementStop), before it told runFailed() or
    // connectionFailed(): `message` says what was cut and how its end went.
    virtual void serverWorkStopped(const QString& message) { Q_UNUSED(message); }
    // Every order was walked.
    virtual void runCompleted() {}
    // How the run ended, as the run decided it: told once, last, after the events above, by
    // every run that was started (runStarted()).
    virtual void runEnded(const RunEnding& ending) { Q_UNUSED(ending); }

    // One run at a time on a database (RunGuard). Another run holds it: this run wrote nothing
    // and stops; `message` says who holds it, as far as the server tells.
    virtual void runRefused(const QString& message) { Q_UNUSED(message); }
    // The run no longer held the database when it asked (another run took it over, or the
    // connection is gone): it writes nothing more and stops.
    virtual void claimLost(const QString& message) { Q_UNUSED(message); }
    // The run reads every order step by step, one statement per fact, instead of by batches
    // of orders: `reason` says why (the server cannot take the batch's statements). Told once.
    virtual void walkingStepByStep(const QString& reason) { Q_UNUSED(reason); }
    // A batch of orders could not be read together (`message`, the server's or the program's
    // reason) and was walked step by step.
    virtual void batchReadFailed(const QString& message) { Q_UNUSED(message); }
    // An order's transaction lost a deadlock or a lock wait (`reason`, the server's message)
    // and is run again whole.
    virtual void transactionRetried(const QString& reason) { Q_UNUSED(reason); }
};
