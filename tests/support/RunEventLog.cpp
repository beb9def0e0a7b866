// The events of a run, written down.
#include "RunEventLog.h"

namespace {
// Turns a run's events and its final figures into plain text, so that two runs can be compared as
// lists of strings. Each event that counts towards the figures is first appended to lines and then
// forwarded to RunSummary, whose totals figureLines() prints afterwards; without the forwarding
// the figures would stay behind the log. Events about leaving the batched road go to fallbacks
// alone. The window is held by reference and must outlive the log.
QString totalsText(const QMap<QString, RunSummary::KindTotals>& totals) {
    QStringList text;
    // QMap iterates in key order, so the text does not depend on the order in which the kinds
    // first occurred.
    for (auto it = totals.cbegin(); it != totals.cend(); ++it)
        text << QStringLiteral("%1 %2 records %3").arg(it.key()).arg(it->records).arg(amountText(it->commission));
    return text.join(QStringLiteral(", "));
}
} // namespace

QStringList figureLines(const RunSummary& s) {
    QStringList members;
    // Asks for as many members as byMember holds, so the list is not cut to the top few and a
    // difference in any member's total shows.
    const QList<QPair<qint64, double>> top = s.topMembers(int(s.byMember.size()));
    for (const auto& [membro, total] : top)
        members << QStringLiteral("%1 %2").arg(membro).arg(amountText(total));
    QStringList replaced;
    for (auto it = s.replacedByKind.cbegin(); it != s.replacedByKind.cend(); ++it)
        replaced << QStringLiteral("%1 %2").arg(it.key()).arg(it.value());
    // The list has the same fifteen entries in the same order whatever happened: an empty map or
    // list leaves its label with nothing after it. Two results therefore line up index by index,
    // and a mismatch points at one figure.
    return {QStringLiteral("preview %1").arg(yesNoText(s.preview)),
            QStringLiteral("orders in period %1 paid %2 skipped %3")
                .arg(s.ordersInPeriod)
                .arg(s.ordersPaid)
                .arg(s.ordersSkipped),
            QStringLiteral("by kind: ") + totalsText(s.byKind),
            QStringLiteral("by member: ") + members.join(QStringLiteral(", ")),
            QStringLiteral("records left %1").arg(s.recordsLeft()),
            QStringLiteral("open records replaced %1: %2").arg(s.openRecordsReplaced).arg(replaced.join(", ")),
            QStringLiteral("left in place: ") + totalsText(s.leftInPlace),
            QStringLiteral("left in place unread: ") + s.leftInPlaceUnread.join(QStringLiteral(" / ")),
            QStringLiteral("closed records kept %1").arg(s.closedRecordsKept),
            QStringLiteral("closed during the run %1").arg(s.closedDuringRun),
            QStringLiteral("check failures: ") + s.checkFailures.join(QStringLiteral(" / ")),
            QStringLiteral("removal failures: ") + s.removalFailures.join(QStringLiteral(" / ")),
            QStringLiteral("transaction retries %1").arg(s.transactionRetries),
            QStringLiteral("outcome %1").arg(int(s.outcome)),
            QStringLiteral("failure: ") + s.failure};
}

void RunEventLog::ordersSelected(int count) {
    lines << QStringLiteral("orders selected %1").arg(count);
    RunSummary::ordersSelected(count);
}

void RunEventLog::orderWalked(qint64 pedido, bool paid) {
    lines << QStringLiteral("order walked %1 paid %2").arg(pedido).arg(yesNoText(paid));
    // Reads the bar at the moment the order is done, since it moves on afterwards. It goes to bars
    // and not to lines because compareTraces() leaves bars out: the bar may differ between two
    // runs that otherwise match.
    bars << QStringLiteral("order %1 done with the bar at %2").arg(pedido).arg(m_window.progressPosition);
    RunSummary::orderWalked(pedido, paid);
}

void RunEventLog::recordWritten(const CommissionRecord& record, int replaced) {
    // The count is part of the line, so the same record written over 0 and over 2 older ones gives
    // different logs.
    lines << QStringLiteral("written %1 replacing %2").arg(recordLine(record)).arg(replaced);
    RunSummary::recordWritten(record, replaced);
}

void RunEventLog::openRecordLeftInPlace(const CommissionRecord& record) {
    lines << QStringLiteral("left in place %1").arg(recordLine(record));
    RunSummary::openRecordLeftInPlace(record);
}

void RunEventLog::openRecordReplaced(const CommissionRecord& record) {
    // Names the record itself, where recordWritten() logs only how many were replaced.
    lines << QStringLiteral("would be replaced %1").arg(recordLine(record));
    RunSummary::openRecordReplaced(record);
}

void RunEventLog::openRecordsLeftInPlaceUnread(const QString& message) {
    // This event brings a message and no record, so the message is all there is to compare.
    lines << QStringLiteral("left in place unread: %1").arg(message);
    RunSummary::openRecordsLeftInPlaceUnread(message);
}

void RunEventLog::closedRecordKept(qint64 pedido, qint64 cliente, const QString& tipo) {
    lines << QStringLiteral("closed record kept %1 %2 %3").arg(pedido).arg(cliente).arg(tipo);
    RunSummary::closedRecordKept(pedido, cliente, tipo);
}

void RunEventLog::recordClosedDuringRun(const CommissionRecord& record) {
    // Writes only order, member and kind, as closedRecordKept() does, with movimento in the place
    // of pedido. A difference in the record's other fields does not show in this line.
    lines << QStringLiteral("record closed during the run %1 %2 %3")
                 .arg(record.movimento)
                 .arg(record.cliente)
                 .arg(record.tipo);
    RunSummary::recordClosedDuringRun(record);
}

void RunEventLog::checkFailed(const QString& message, const FailedMember& member) {
    // The member is forwarded but not logged; lines tell two failures apart by their message
    // alone.
    lines << QStringLiteral("check failed: %1").arg(message);
    RunSummary::checkFailed(message, member);
}

void RunEventLog::removalFailed(const QString& message, const FailedMember& member) {
    lines << QStringLiteral("removal failed: %1").arg(message);
    RunSummary::removalFailed(message, member);
}

void RunEventLog::levelTableEmpty() {
    lines << QStringLiteral("level table empty");
    RunSummary::levelTableEmpty();
}

void RunEventLog::runFailed(const QString& message) {
    lines << QStringLiteral("run failed: %1").arg(message);
    RunSummary::runFailed(message);
}

void RunEventLog::runCompleted() {
    lines << QStringLiteral("run completed");
    RunSummary::runCompleted();
}

void RunEventLog::claimLost(const QString& message) {
    lines << QStringLiteral("claim lost: %1").arg(message);
    RunSummary::claimLost(message);
}

void RunEventLog::transactionRetried(const QString& reason) {
    // The reason is kept here, while figureLines() shows only the number of retries.
    lines << QStringLiteral("transaction retried: %1").arg(reason);
    RunSummary::transactionRetried(reason);
}

void RunEventLog::walkingStepByStep(const QString& reason) {
    // Not forwarded to RunSummary and kept out of lines, so falling back to single steps does not
    // shift the sequence of events being compared.
    fallbacks << QStringLiteral("walking step by step: ") + reason;
}

void RunEventLog::batchReadFailed(const QString& message) {
    fallbacks << QStringLiteral("batch read failed: ") + message;
}
