// What one run did, counted as it goes.
#include "run/RunSummary.h"

#include "rules/CommissionKinds.h"

#include <algorithm>

// Turns a run's events into totals by kind, level and member. Records written for the current
// order wait in m_order, where a later write of the same key can still replace an earlier one.
// settleOrder() then moves them into the totals, when the order has been walked or when the run
// stops inside it. The outcome follows the events until runEnded() overrides it, and finish()
// comes last to stamp the end and fill in an outcome nobody told.
void RunSummary::runStarted(const QDate& runBase, qint64 runMovementType) {
    m_started = true;
    startedAt = QDateTime::currentDateTime();
    base = runBase;
    movementType = runMovementType;
}

void RunSummary::periodStarts(const QDate& since) {
    base = since;
}

void RunSummary::connectionFailed(const QString& reason) {
    outcome = Outcome::NotConnected;
    failure = reason;
}

void RunSummary::amountsStoredAs(const StoredAmounts& amounts) {
    storedAmounts = amounts;
}

void RunSummary::ordersSelected(int count) {
    ordersInPeriod = count;
}

void RunSummary::orderWalked(qint64, bool paid) {
    // The conditional yields the counter itself, not a copy, so the increment lands on the chosen
    // field.
    ++(paid ? ordersPaid : ordersSkipped);
    settleOrder();
}

void RunSummary::recordWritten(const CommissionRecord& written, int replaced) {
    const CommissionRecord record = storedAmounts.stored(written);
    // The same member, order and kind written again in this order: the removal took the
    // record this run had just written, not one of an earlier run.
    for (CommissionRecord& earlier : m_order) {
        // The level is not part of the key: a member met at level 2 and again at level 5 counts
        // once, under level 5.
        if (earlier.movimento == record.movimento && earlier.cliente == record.cliente && earlier.tipo == record.tipo) {
            earlier = record;
            // One of the replaced records is this run's own, so a second write that replaced 3
            // adds 2; the floor keeps a count of 0 from going negative.
            openRecordsReplaced += std::max(0, replaced - 1);
            replacedByKind[record.tipo] += std::max(0, replaced - 1);
            return;
        }
    }
    m_order << record;
    openRecordsReplaced += replaced;
    replacedByKind[record.tipo] += replaced;
}

void RunSummary::openRecordLeftInPlace(const CommissionRecord& record) {
    KindTotals& kind = leftInPlace[record.tipo];
    ++kind.records;
    kind.commission += record.comissao;
}

void RunSummary::openRecordsLeftInPlaceUnread(const QString& message) {
    leftInPlaceUnread << message;
}

void RunSummary::closedRecordKept(qint64, qint64, const QString& tipo) {
    if (tipo == GraduationBonusKind)
        ++closedBonusesKept;
    else
        ++closedRecordsKept;
}

void RunSummary::recordClosedDuringRun(const CommissionRecord& record) {
    if (record.tipo == GraduationBonusKind)
        ++closedBonusesDuringRun;
    else
        ++closedDuringRun;
}

void RunSummary::checkFailed(const QString& message, const FailedMember& member) {
    checkFailures << message;
    passOver(member);
}

void RunSummary::removalFailed(const QString& message, const FailedMember& member) {
    removalFailures << message;
    passOver(member);
}

// A member reached twice in one order (a loop in the chain) is one member whose amounts stayed.
void RunSummary::passOver(const FailedMember& member) {
    // The message is already in its failure list; only the list of members goes without one that
    // is not known.
    if (!member.known())
        return;
    const QString line = member.text();
    if (m_passedOver.contains(line))
        return;
    m_passedOver.insert(line);
    passedOver << member;
}

void RunSummary::levelTableEmpty() {
    settleOrder();
    outcome = Outcome::LevelTableEmpty;
}

void RunSummary::runFailed(const QString& message) {
    settleOrder();
    outcome = Outcome::StatementFailed;
    failure = message;
}

void RunSummary::serverWorkStopped(const QString& message) {
    serverStop = message;
}

void RunSummary::runCompleted() {
    outcome = Outcome::Completed;
}

void RunSummary::runEnded(const RunEnding& ending) {
    settleOrder();
    outcome = ending.outcome;
    // An ending with an empty failure also clears the text an earlier event left.
    failure = ending.failure;
}

void RunSummary::runRefused(const QString& message) {
    outcome = Outcome::Refused;
    failure = message;
}

void RunSummary::claimLost(const QString& message) {
    settleOrder();
    outcome = Outcome::ClaimLost;
    failure = message;
}

void RunSummary::transactionRetried(const QString&) {
    ++transactionRetries;
}

void RunSummary::walkingStepByStep(const QString& reason) {
    stepByStep = reason;
}

void RunSummary::batchReadFailed(const QString& message) {
    ++batchReadFailures;
    // Three batches failing with the same message count 3 but add one line.
    if (!batchReadFailureMessages.contains(message))
        batchReadFailureMessages << message;
}

void RunSummary::finish() {
    settleOrder();
    endedAt = QDateTime::currentDateTime();
    // NotRun is also the initial value, so m_started tells a run that never began from one that
    // ended without a word.
    if (!m_started)
        outcome = Outcome::NotRun;
    else if (outcome == Outcome::NotRun)
        outcome = Outcome::Stopped;
}

void RunSummary::settleOrder() {
    // The const view keeps the loop from detaching the list's shared data.
    for (const CommissionRecord& record : std::as_const(m_order)) {
        KindTotals& kind = byKind[record.tipo];
        ++kind.records;
        kind.commission += record.comissao;
        byMember[record.cliente] += record.comissao;
        if (record.nivel > 0) {
            KindTotals& level = byLevel[record.nivel];
            ++level.records;
            level.commission += record.comissao;
        }
        // An unset std::function throws when called, hence the test; the totals already include
        // the record when the callback gets it.
        if (onRecordLeft)
            onRecordLeft(record);
    }
    // Emptying the list lets several endings settle in turn without counting a record twice.
    m_order.clear();
}

QList<QPair<qint64, double>> RunSummary::topMembers(int count) const {
    QList<QPair<qint64, double>> members;
    members.reserve(byMember.size());
    for (auto it = byMember.cbegin(); it != byMember.cend(); ++it)
        members << qMakePair(it.key(), it.value());
    std::sort(members.begin(), members.end(), [](const auto& a, const auto& b) {
        // The hash has no fixed order, so the code breaks ties: members 7 and 3 with equal totals
        // come out as 3, 7.
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    if (members.size() > count)
        members.resize(count);
    return members;
}

int RunSummary::recordsLeft() const {
    int total = 0;
    // Records still waiting in m_order are not included until their order is settled.
    for (const KindTotals& kind : byKind)
        total += kind.records;
    return total;
}
