// A RunSummary that also writes down, one line each and in order, every event of the run that
// makes its figures, so that two runs can be compared event for event: the records written
// with what they replaced, the records a preview leaves, closed records kept, failures and
// how the run ended. Apart: the events that tell the run left the batched road, and where the
// window's bar stood as each order was done.
#pragma once

#include "EventText.h"
#include "FakeRunWindow.h"
#include "run/RunSummary.h"

#include <QStringList>

// Every figure of the summary, one line each.
QStringList figureLines(const RunSummary& summary);

class RunEventLog : public RunSummary {
public:
    explicit RunEventLog(const FakeRunWindow& window) : m_window(window) {}

    QStringList lines;
    QStringList fallbacks; // walkingStepByStep() and batchReadFailed()
    QStringList bars;      // the bar's position as each order was done

    void ordersSelected(int count) override;
    void orderWalked(qint64 pedido, bool paid) override;
    void recordWritten(const CommissionRecord& record, int replaced) override;
    void openRecordLeftInPlace(const CommissionRecord& record) override;
    void openRecordReplaced(const CommissionRecord& record) override;
    void openRecordsLeftInPlaceUnread(const QString& message) override;
    void closedRecordKept(qint64 pedido, qint64 cliente, const QString& tipo) override;
    void recordClosedDuringRun(const CommissionRecord& record) override;
    void checkFailed(const QString& message, const FailedMember& member) override;
    void removalFailed(const QString& message, const FailedMember& member) override;
    void levelTableEmpty() override;
    void runFailed(const QString& message) override;
    void runCompleted() override;
    void claimLost(const QString& message) override;
    void transactionRetried(const QString& reason) override;
    void walkingStepByStep(const QString& reason) override;
    void batchReadFailed(const QString& message) override;

private:
    const FakeRunWindow& m_window;
};
