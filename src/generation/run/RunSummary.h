// What one run did, counted as it goes: the figures of the run log and of the command's
// report. A member reached twice in one order (a loop in the sponsor chain) is written twice,
// the second record replacing the first: only the record the run leaves is counted.
#pragma once

#include "rules/CommissionRecord.h"
#include "run/RunObserver.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

class RunSummary : public RunObserver {
public:
    using Outcome = RunEnding::Outcome;

    struct KindTotals {
        int records = 0;
        double commission = 0;
    };

    // Called once for every record the run leaves, when its order has been walked (or the run
    // stops inside it): for writers that stream the records out.
    std::function<void(const CommissionRecord&)> onRecordLeft;

    bool preview = false; // the run wrote nothing: every figure is what it would have done
    // How the table stores the amounts: every record counted and handed to onRecordLeft is
    // taken through it, so that the figures are the table's, not the amounts as computed.
    StoredAmounts storedAmounts;

    QDateTime startedAt;
    QDateTime endedAt;
    QDate base; // null: the server's current month
    qint64 movementType = 0;
    QStringList settingsNotes; // settings the run read otherwise than written, in the operator's words
    int ordersInPeriod = 0;    // selected by the order statement
    int ordersPaid = 0;        // walked with a positive net value
    int ordersSkipped = 0;     // walked with a net value of 0 or less
    QMap<QString, KindTotals> byKind;
    QMap<qint64, KindTotals> byLevel;   // the records of each level (nivel 1 and up), every kind
    QHash<qint64, double> byMember;     // commission per member
    QHash<qint64, QString> memberNames; // cliente.razao of the largest members, when read
    int openRecordsReplaced = 0;        // open records of earlier runs removed for a new one
    QMap<QString, int> replacedByKind;
    QMap<QString, KindTotals> leftInPlace; // a preview's open records that a run would leave
    QStringList leftInPlaceUnread;         // why some of them could not be read
    int closedRecordsKept = 0;             // members passed over because of a closed level record
    int closedDuringRun = 0;               // of those, closed by the ERP between the run's read and its write
    int closedBonusesKept = 0;             // bonuses passed over because of a closed bonus
    int closedBonusesDuringRun = 0;        // of those, closed by the ERP between the run's read and its write
    QStringList checkFailures;             // each named: the order, the member, then the server's words
    QStringList removalFailures;           // the same for the removals
    // The members those failures passed over, each once, in the order met: their open records
    // (and so their amounts) stayed as an earlier run left them.
    QList<FailedMember> passedOver;
    int transactionRetries = 0;           // members' transactions run again after a deadlock or lock wait
    QString stepByStep;                   // why the run read every order step by step; empty: by batches
    int batchReadFailures = 0;            // batches walked step by step because their read failed
    QStringList batchReadFailureMessages; // each different reason once
    Outcome outcome = Outcome::NotRun;
    QString failure; // the connection's reason, the statement's message or why the run met another
    // What the run cut on the server when it gave up on its connection, and how; empty: nothing.
    QString serverStop;

    // Members with the largest totals, largest first (ties by code).
    QList<QPair<qint64, double>> topMembers(int count) const;
    int recordsLeft() const;

    // Marks the end: outcome Stopped when a started run ended without saying how.
    void finish();

    void runStarted(const QDate& base, qint64 movementType) override;
    void periodStarts(const QDate& since) override;
    void connectionFailed(const QString& reason) override;
    void amountsStoredAs(const StoredAmounts& amounts) override;
    void ordersSelected(int count) override;
    void orderWalked(qint64 pedido, bool paid) override;
    void recordWritten(const CommissionRecord& record, int replaced) override;
    void openRecordLeftInPlace(const CommissionRecord& record) override;
    void openRecordsLeftInPlaceUnread(const QString& message) override;
    void closedRecordKept(qint64 pedido, qint64 cliente, const QString& tipo) override;
    void recordClosedDuringRun(const CommissionRecord& record) override;
    void checkFailed(const QString& message, const FailedMember& member) override;
    void removalFailed(const QString& message, const FailedMember& member) override;
    void levelTableEmpty() override;
    void runFailed(const QString& message) override;
    void serverWorkStopped(const QString& message) override;
    void runCompleted() override;
    // The run's own word on how it ended: it takes over whatever the events above said.
    void runEnded(const RunEnding& ending) override;
    void runRefused(const QString& message) override;
    void claimLost(const QString& message) override;
    void transactionRetried(const QString& reason) override;
    void walkingStepByStep(const QString& reason) override;
    void batchReadFailed(const QString& message) override;

private:
    void settleOrder();
    void passOver(const FailedMember& member);

    bool m_started = false;
    QList<CommissionRecord> m_order; // the records of the order being walked
    QSet<QString> m_passedOver;      // passedOver's members, as their lines
};
