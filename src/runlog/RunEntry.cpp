// One run's entry in the run log.
#include "runlog/RunEntry.h"

#include "runlog/RunFigures.h"

#include "core/DateFormat.h"

namespace {
// Lays out a run's log entry as a list of lines joined at the end: a heading, the run's figures,
// then a blank line. The heading is built apart from the figures so that another kind of entry can
// open with it under its own title. A time that was never set shows as "-".
QString timeText(const QDateTime& time) {
    return time.isValid() ? formatDateTime(time) : QStringLiteral("-");
}
} // namespace

QString runStarterText(RunStarter starter) {
    switch (starter) {
    case RunStarter::Timer:
        return QStringLiteral("temporizador da janela");
    case RunStarter::Button:
        return QStringLiteral("botão \"gerar\" da janela");
    case RunStarter::Command:
        return QStringLiteral("comando quarvel-gerar");
    }
    // Reached only by a value outside the enumeration, which then gives an empty text.
    return QString();
}

QStringList runEntryHeading(const QString& title, const RunSummary& summary, const RunContext& context) {
    // The four values go in through a single arg() call, so a "%1" inside a host or database name
    // is not taken for a place to fill.
    return {title, QStringLiteral("Início: ") + timeText(summary.startedAt),
            QStringLiteral("Fim: ") + timeText(summary.endedAt),
            QStringLiteral("Iniciada por: ") + runStarterText(context.starter),
            QStringLiteral("Servidor: %1, porta %2, banco %3, usuário %4")
                .arg(context.host, context.port, context.database, context.user)};
}

QString runLogEntry(const RunSummary& summary, const RunContext& context) {
    QStringList lines = runEntryHeading(
        summary.preview ? QStringLiteral("=== Prévia (preview) da geração de comissões: nada foi gravado ===")
                        : QStringLiteral("=== Geração de comissões ==="),
        summary, context);
    lines << runFigureLines(summary, context.password);
    lines << QString();
    return lines.join(u'\n') + u'\n';
}
