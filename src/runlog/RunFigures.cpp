// The figures of one run, in the one form shared by the run log and the command's report.
#include "runlog/RunFigures.h"

#include "runlog/PasswordScrub.h"

#include "core/DateFormat.h"
#include "rules/CommissionKinds.h"

#include <QLocale>

namespace {

// The two kinds the run writes always get a line, even with no record, so that a reader
// comparing nights sees the same lines every time.
const QStringList KnownKinds = {LevelCommissionKind, GraduationBonusKind};

QString kindCaption(const QString& kind) {
    if (kind == LevelCommissionKind)
        return QStringLiteral("Comissões de nível (%1)").arg(kind);
    if (kind == GraduationBonusKind)
        return QStringLiteral("Bonificações (%1)").arg(kind);
    return QStringLiteral("Registros %1").arg(kind);
}

// Enough for an operator to act on; a run where every check fails says how many more.
constexpr int ListedPassedOver = 50;

void addPassedOver(QStringList& lines, const QList<FailedMember>& members) {
    if (members.isEmpty())
        return;
    lines << QStringLiteral("Membros passados por uma falha, com os registros abertos como estavam: %1")
                 .arg(members.size());
    for (int i = 0; i < members.size() && i < ListedPassedOver; ++i)
        lines << QStringLiteral("  - ") + members[i].text();
    if (members.size() > ListedPassedOver)
        lines << QStringLiteral("  … e mais %1").arg(members.size() - ListedPassedOver);
}

void addFailures(QStringList& lines, const QString& caption, const QStringList& messages, const QString& password) {
    lines << QStringLiteral("%1: %2").arg(caption).arg(messages.size());
    for (const QString& message : messages)
        lines << QStringLiteral("  - ") + scrubPassword(message, password);
}

} // namespace

QString amountText(double amount) {
    static const QLocale brazil(QLocale::Portuguese, QLocale::Brazil);
    return brazil.toString(amount, 'f', 2);
}

QString periodText(const QDate& since, PeriodWords words) {
    const bool currentMonth = since.isNull();
    const QString period =
        currentMonth ? QStringLiteral("mês corrente do servidor") : QStringLiteral("desde ") + formatDate(since);
    switch (words) {
    case PeriodWords::Caption:
        break;
    case PeriodWords::ClosedOrders:
        return (currentMonth ? QStringLiteral("pedidos encerrados no ") : QStringLiteral("pedidos encerrados ")) +
               period;
    case PeriodWords::Outside:
        return (currentMonth ? QStringLiteral("o ") : QStringLiteral("encerrados ")) + period;
    }
    return period;
}

QString outcomeText(const RunSummary& summary, const QString& password) {
    const QString failure = scrubPassword(summary.failure, password);
    switch (summary.outcome) {
    case RunSummary::Outcome::NotRun:
        return QStringLiteral("não executada (HOST vazio)");
    case RunSummary::Outcome::Completed:
        return QStringLiteral("concluída, todos os pedidos percorridos");
    case RunSummary::Outcome::NotConnected:
        return QStringLiteral("sem conexão com o servidor: ") + failure;
    case RunSummary::Outcome::LevelTableEmpty:
        return QStringLiteral("a tabela de níveis (nivel_comissao) está vazia; nada foi pago");
    case RunSummary::Outcome::StatementFailed:
        return QStringLiteral("um comando SQL falhou e encerrou a geração: ") + failure;
    case RunSummary::Outcome::Stopped:
        return failure.isEmpty() ? QStringLiteral("interrompida") : QStringLiteral("interrompida: ") + failure;
    case RunSummary::Outcome::Refused:
        return QStringLiteral("recusada: ") + summary.failure;
    case RunSummary::Outcome::ClaimLost:
        return QStringLiteral("parou no meio: ") + summary.failure;
    }
    return QString();
}

namespace {

// The records of each kind (a preview's with what they would replace and leave), then of each
// level.
void addKindLines(QStringList& lines, const RunSummary& summary) {
    QStringList kinds = KnownKinds;
    for (auto it = summary.byKind.cbegin(); it != summary.byKind.cend(); ++it) {
        if (!kinds.contains(it.key()))
            kinds << it.key();
    }
    for (const QString& kind : std::as_const(kinds)) {
        const RunSummary::KindTotals totals = summary.byKind.value(kind);
        lines << QStringLiteral("%1: %2 registros, soma da comissão %3")
                     .arg(kindCaption(kind))
                     .arg(totals.records)
                     .arg(amountText(totals.commission));
        // What a preview shows before a period is paid: which open records the new ones take
        // the place of, and which earlier open records no new one replaces and a run keeps.
        if (summary.preview) {
            const RunSummary::KindTotals left = summary.leftInPlace.value(kind);
            lines << QStringLiteral("  substituiria %1 registros abertos; deixaria %2 registros abertos de gerações "
                                    "anteriores (soma da comissão %3)")
                         .arg(summary.replacedByKind.value(kind))
                         .arg(left.records)
                         .arg(amountText(left.commission));
        }
    }
    for (auto it = summary.byLevel.cbegin(); it != summary.byLevel.cend(); ++it)
        lines << QStringLiteral("Nível %1: %2 registros, soma da comissão %3")
                     .arg(it.key())
                     .arg(it.value().records)
                     .arg(amountText(it.value().commission));
}

// The open records replaced or left, and the members passed over by a closed record.
void addRecordLines(QStringList& lines, const RunSummary& summary, const QString& password) {
    for (const QString& message : summary.leftInPlaceUnread)
        lines << QStringLiteral("Registros abertos deixados que não puderam ser lidos: ") +
                     scrubPassword(message, password);
    lines << QStringLiteral("Registros abertos substituídos: %1").arg(summary.openRecordsReplaced);
    // Records the ERP closed between the run's read and its write are told apart, only when
    // there are some: the operator sees that the closing ran beside the run.
    lines << QStringLiteral("Membros passados por registro fechado: %1").arg(summary.closedRecordsKept) +
                 (summary.closedDuringRun > 0
                      ? QStringLiteral(" (registros fechados durante a geração: %1)").arg(summary.closedDuringRun)
                      : QString());
    lines
        << QStringLiteral("Bonificações passadas por registro fechado: %1").arg(summary.closedBonusesKept) +
               (summary.closedBonusesDuringRun > 0
                    ? QStringLiteral(" (registros fechados durante a geração: %1)").arg(summary.closedBonusesDuringRun)
                    : QString());
}

// What failed, was retried or read otherwise, and what was cut on the server.
void addTroubleLines(QStringList& lines, const RunSummary& summary, const QString& password) {
    addFailures(lines, QStringLiteral("Verificações de registro fechado que falharam"), summary.checkFailures,
                password);
    addFailures(lines, QStringLiteral("Remoções de registro aberto que falharam"), summary.removalFailures, password);
    addPassedOver(lines, summary.passedOver);
    lines << QStringLiteral("Transações repetidas após um deadlock ou uma espera de trava esgotada: %1")
                 .arg(summary.transactionRetries);
    // How the orders were read, told only when not by batches: a server that cannot take the
    // batch's statements, or batches whose read failed, cost a round trip per fact.
    if (!summary.stepByStep.isEmpty())
        lines << QStringLiteral("Leitura passo a passo, sem lotes: ") + scrubPassword(summary.stepByStep, password);
    if (summary.batchReadFailures > 0) {
        lines << QStringLiteral("Lotes de pedidos lidos passo a passo após uma falha de leitura: %1")
                     .arg(summary.batchReadFailures);
        for (const QString& message : summary.batchReadFailureMessages)
            lines << QStringLiteral("  - ") + scrubPassword(message, password);
    }
    // What a run that gave up on its connection cut on the server: the operator learns
    // whether anything of it still runs there, and how to end it if so.
    if (!summary.serverStop.isEmpty())
        lines << QStringLiteral("No servidor: ") + scrubPassword(summary.serverStop, password);
}

} // namespace

QStringList runFigureLines(const RunSummary& summary, const QString& password) {
    QStringList lines;
    lines << QStringLiteral("Período: ") + periodText(summary.base);
    lines << QStringLiteral("Tipo de movimento: ") +
                 (summary.movementType > 0 ? QString::number(summary.movementType) : QStringLiteral("todos"));
    for (const QString& note : summary.settingsNotes)
        lines << QStringLiteral("Atenção: ") + note;
    // In words that add up: every selected order is paid, has nothing to pay, or was not
    // reached (a run that stopped).
    QString orders = QStringLiteral("Pedidos: %1 selecionados, %2 com valor líquido positivo (pagos) e %3 sem valor "
                                    "líquido positivo (nada a pagar)")
                         .arg(summary.ordersInPeriod)
                         .arg(summary.ordersPaid)
                         .arg(summary.ordersSkipped);
    const int notWalked = summary.ordersInPeriod - summary.ordersPaid - summary.ordersSkipped;
    if (notWalked > 0)
        orders += QStringLiteral("; %1 não percorridos").arg(notWalked);
    lines << orders;
    addKindLines(lines, summary);
    addRecordLines(lines, summary, password);
    addTroubleLines(lines, summary, password);
    lines << QStringLiteral("Resultado: ") + outcomeText(summary, password);
    return lines;
}
