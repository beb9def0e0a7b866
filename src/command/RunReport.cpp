// The command's summary of a run.
#include "command/RunReport.h"

#include "runlog/RunFigures.h"

#include "core/DateFormat.h"

// Collects the report as a list of lines, joined once at the end; the password is handed only to
// the figure lines, and the members' heading appears only when there are totals to list.
QString runReportText(const QString& title, const RunSummary& summary, const QString& password, int topCount) {
    QStringList lines;
    lines << title;
    lines << QStringLiteral("Início: %1  Fim: %2")
                 .arg(formatDateTime(summary.startedAt), formatDateTime(summary.endedAt));
    lines << runFigureLines(summary, password);
    const auto top = summary.topMembers(topCount);
    if (!top.isEmpty()) {
        lines << QStringLiteral("Maiores totais por membro (cliente: soma da comissão):");
        for (const auto& member : top) {
            const QString name = summary.memberNames.value(member.first);
            // Either pattern leaves one placeholder open for the shared last arg, the amount:
            // member 12 without a name gives "12: %2" first.
            lines << (name.isEmpty() ? QStringLiteral("  %1: %2").arg(member.first)
                                     : QStringLiteral("  %1 %2: %3").arg(member.first).arg(name))
                         .arg(amountText(member.second));
        }
    }
    return lines.join(u'\n') + u'\n';
}
