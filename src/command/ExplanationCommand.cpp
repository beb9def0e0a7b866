// The explanation of orders, from the run's own walk.
#include "command/ExplanationCommand.h"

#include "command/CommandSettings.h"
#include "command/ConsoleOutput.h"
#include "command/ConsoleRunWindow.h"
#include "command/ExitStatus.h"
#include "command/ExplanationReport.h"

#include "core/Errors.h"
#include "core/FailureMessage.h"
#include "run/ExplanationRecorder.h"
#include "run/GenerationRun.h"

namespace {
const QString LevelTableEmpty =
    QStringLiteral("Atenção! É necessário definir os níveis de comissão para poder continuar!");
}

ExplanationCommand::ExplanationCommand(const CommandSettings& settings, ConsoleOutput& console)
    : m_settings(settings), m_console(console) {}

bool ExplanationCommand::parseOrders(const QString& text, QList<qint64>& pedidos, QString& error) {
    pedidos.clear();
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

int ExplanationCommand::run(const QList<qint64>& pedidos) {
    ConsoleRunWindow window(m_settings, m_console);
    window.setShowsProgress(false);
    GenerationRun generation(window);
    generation.setPreview(true);
    generation.setOrders(pedidos);
    ExplanationRecorder recorder(pedidos);
    recorder.preview = true;
    generation.setObserver(recorder);
    generation.setWalkObserver(recorder);
    try {
        generation.ProcessaPedidos();
    } catch (const SilentAbort&) {
        // The empty level table, already shown.
    } catch (...) {
        const QString failure = currentFailureMessage(QStringLiteral("falha desconhecida"));
        if (recorder.outcome != RunSummary::Outcome::StatementFailed)
            recorder.failure = failure;
    }
    recorder.finish();
    window.closeWindow();

    int status = ExitCompleted;
    QString stopped;
    switch (recorder.outcome) {
    case RunSummary::Outcome::NotConnected:
        m_console.error(QStringLiteral("Sem conexão com o servidor: ") + recorder.failure);
        return ExitNotConnected;
    case RunSummary::Outcome::NotRun:
        return ExitUsage;
    case RunSummary::Outcome::LevelTableEmpty:
        status = ExitLevelTableEmpty;
        stopped = LevelTableEmpty;
        break;
    case RunSummary::Outcome::StatementFailed:
    case RunSummary::Outcome::Stopped:
    // An explanation runs as a preview, which takes no claim: neither can happen.
    case RunSummary::Outcome::Refused:
    case RunSummary::Outcome::ClaimLost:
        status = ExitStatementFailed;
        stopped = recorder.failure;
        break;
    case RunSummary::Outcome::Completed:
        break;
    }
    // What the walk does not say (why an order was left out, the names) is read after it, so
    // that the walk's own statements are those of a run.
    QString detailsFailure;
    try {
        recorder.readDetails(generation.session(), m_settings.baseDate(), m_settings.movementType());
    } catch (const AppError& error) {
        detailsFailure = error.message();
    }
    m_console.out(explanationText(recorder, m_settings.baseDate(), m_settings.movementType(),
                                  stopped.isEmpty() ? detailsFailure : stopped));
    if (status == ExitStatementFailed)
        m_console.error(QStringLiteral("A geração parou: ") + stopped);
    if (status == ExitCompleted && !detailsFailure.isEmpty()) {
        m_console.error(QStringLiteral("A explicação parou: ") + detailsFailure);
        status = ExitStatementFailed;
    }
    return status;
}
