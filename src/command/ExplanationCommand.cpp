// The explanation of orders, from the run's own walk.
#include "command/ExplanationCommand.h"

#include "command/CommandSettings.h"
#include "command/ConsoleOutput.h"
#include "command/ConsoleRunWindow.h"
#include "command/ExitStatus.h"
#include "command/ExplanationReport.h"
#include "runlog/PasswordScrub.h"

#include "core/Errors.h"
#include "run/GenerationRun.h"
#include "run/explain/ExplanationRecorder.h"
#include "run/walk/LevelTableMessage.h"

ExplanationCommand::ExplanationCommand(const CommandSettings& settings, ConsoleOutput& console)
    : m_settings(settings), m_console(console) {}

// Order is kept and repeats are dropped: " 1002, 1001,1002" gives 1002 and 1001. The list is
// cleared first, but on failure it still holds the codes accepted before the bad item, so it is of
// use only when the result is true.
bool ExplanationCommand::parseOrders(const QString& text, QList<qint64>& pedidos, QString& error) {
    pedidos.clear();
    // Empty parts are kept by split(), so "1001,,1002" fails at its second item and an empty text
    // at its first.
    const QStringList items = text.split(u',');
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QString item = items[i].trimmed();
        bool ok = false;
        const qint64 pedido = item.toLongLong(&ok);
        // The item is not echoed: a mistyped argument may be anything, a password included.
        if (item.isEmpty() || !ok || pedido <= 0 || item.startsWith(u'+')) {
            error = QStringLiteral("--explicar espera códigos de pedido (números inteiros positivos) separados por "
                                   "vírgula; o %1º não é um código")
                        .arg(i + 1);
            return false;
        }
        if (!pedidos.contains(pedido))
            pedidos << pedido;
    }
    return true;
}

// Walks the orders, reads the details the walk leaves out, prints the explanation to standard
// output and then any failure to standard error. The status comes from the walk's outcome and is
// changed only when the walk completed but the details could not be read.
int ExplanationCommand::run(const QList<qint64>& pedidos) {
    ConsoleRunWindow window(m_settings, m_console);
    window.setShowsProgress(false);
    GenerationRun generation(window);
    ExplanationRecorder recorder(pedidos);
    walk(generation, recorder);
    window.closeWindow();

    int status = exitStatusOf(recorder.outcome);
    // What the walk cut on the server when it gave up, under why it stopped.
    const QString serverStop =
        recorder.serverStop.isEmpty()
            ? QString()
            : QStringLiteral("No servidor: ") + scrubPassword(recorder.serverStop, m_settings.password());
    if (recorder.outcome == RunSummary::Outcome::NotConnected) {
        m_console.error(QStringLiteral("Sem conexão com o servidor: ") + recorder.failure);
        if (!serverStop.isEmpty())
            m_console.error(serverStop);
    }
    // Without a connection or a run there is nothing to explain, and readDetails() would have no
    // walk to complete, so no report is printed.
    if (recorder.outcome == RunSummary::Outcome::NotConnected || recorder.outcome == RunSummary::Outcome::NotRun)
        return status;
    const QString stopped = stoppedReason(recorder);
    // Read even when the walk stopped early, since the orders it did reach are still explained. If
    // both failed, the report gives the walk's reason, which came first.
    const QString detailsFailure = readDetails(generation, recorder);
    m_console.out(explanationText(recorder, m_settings.baseDate(), m_settings.movementType(),
                                  stopped.isEmpty() ? detailsFailure : stopped));
    // This status stands for a failed statement, a stopped run and a lost claim alike; `stopped`
    // tells them apart. An empty level table or a refusal is told by the report and its own
    // status.
    if (status == ExitStatementFailed) {
        m_console.error(QStringLiteral("A geração parou: ") + stopped);
        if (!serverStop.isEmpty())
            m_console.error(serverStop);
    }
    // Only a completed walk takes the details' failure as its status; otherwise the walk's own
    // status is kept.
    if (status == ExitCompleted && !detailsFailure.isEmpty()) {
        m_console.error(QStringLiteral("A explicação parou: ") + detailsFailure);
        status = ExitStatementFailed;
    }
    return status;
}

// The preview, the orders and both observers must be set before runToEnd(), or the run would start
// without them. The one recorder serves as observer of the run and of its walk, and finish() comes
// once no more events will reach it.
void ExplanationCommand::walk(GenerationRun& generation, ExplanationRecorder& recorder) {
    generation.setPreview(true);
    generation.setOrders(recorder.pedidos());
    recorder.preview = true;
    generation.setObserver(recorder);
    generation.setWalkObserver(recorder);
    // The run tells the summary how it ended.
    runToEnd(generation, QStringLiteral("falha desconhecida"));
    recorder.finish();
}

// The empty text doubles as the sign that the walk was not cut short: run() then puts the details'
// failure in its place, and explanationText() leaves no order out.
QString ExplanationCommand::stoppedReason(const ExplanationRecorder& recorder) {
    switch (recorder.outcome) {
    case RunSummary::Outcome::Completed:
    case RunSummary::Outcome::NotRun:
        return QString();
    case RunSummary::Outcome::LevelTableEmpty:
        return levelTableEmptyMessage();
    case RunSummary::Outcome::NotConnected:
    case RunSummary::Outcome::StatementFailed:
    case RunSummary::Outcome::Stopped:
    case RunSummary::Outcome::Refused:
    case RunSummary::Outcome::ClaimLost:
        break;
    }
    return recorder.failure;
}

// What the walk does not say (why an order was left out, the names) is read after it, so that
// the walk's own statements are those of a run.
QString ExplanationCommand::readDetails(GenerationRun& generation, ExplanationRecorder& recorder) const {
    try {
        recorder.readDetails(generation.session(), m_settings.baseDate(), m_settings.movementType());
    } catch (const AppError& error) {
        // Only an AppError becomes a message; another exception passes through to the caller. What
        // was read before the failure stays in the recorder and is still printed.
        return error.namedMessage();
    }
    return QString();
}
