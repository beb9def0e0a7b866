// quarvel-gerar as a whole.
#include "command/GenerationCommand.h"

#include "command/CommandOptions.h"
#include "command/CommandSettings.h"
#include "command/ConsoleOutput.h"
#include "command/ConsoleRunWindow.h"
#include "command/CsvWriter.h"
#include "command/ExitStatus.h"
#include "command/ExplanationCommand.h"
#include "command/RunReport.h"
#include "command/SetupCheck.h"
#include "runlog/PasswordScrub.h"
#include "runlog/RunEntry.h"
#include "runlog/RunLog.h"
#include "settings/ProgramSettings.h"

#include "core/Errors.h"
#include "core/FailureMessage.h"
#include "run/GenerationRun.h"
#include "run/RunSummary.h"

#include <memory>

namespace {

int exitStatusOf(const RunSummary& summary) {
    switch (summary.outcome) {
    case RunSummary::Outcome::Completed:
        return summary.checkFailures.isEmpty() && summary.removalFailures.isEmpty() ? ExitCompleted
                                                                                    : ExitCompletedWithErrors;
    case RunSummary::Outcome::NotConnected:
        return ExitNotConnected;
    case RunSummary::Outcome::LevelTableEmpty:
        return ExitLevelTableEmpty;
    case RunSummary::Outcome::NotRun:
        return ExitUsage;
    case RunSummary::Outcome::Refused:
        return ExitRefused;
    // A run that lost its claim stopped halfway, as one whose statement failed: what it wrote
    // stays, and the period needs a run that ends well, as after a 5.
    case RunSummary::Outcome::ClaimLost:
    case RunSummary::Outcome::StatementFailed:
    case RunSummary::Outcome::Stopped:
        break;
    }
    return ExitStatementFailed;
}

} // namespace

GenerationCommand::GenerationCommand(ConsoleOutput& console) : m_console(console) {}

int GenerationCommand::usageError(const QString& reason) {
    m_console.error(QStringLiteral("quarvel-gerar: ") + reason);
    return ExitUsage;
}

int GenerationCommand::run(const QStringList& arguments) {
    CommandOptions options;
    QString error;
    if (!parseCommandOptions(arguments, options, error))
        return usageError(error + QStringLiteral(" (veja quarvel-gerar --help)"));
    if (options.help) {
        m_console.out(commandHelpText());
        return ExitCompleted;
    }
    if (options.version) {
        m_console.out(QStringLiteral("quarvel-gerar %1\n").arg(QStringLiteral(QUARVEL_VERSION)));
        return ExitCompleted;
    }

    QList<qint64> explained;
    if (options.explain) {
        if (options.preview || options.check || !options.csvPath.isEmpty())
            return usageError(QStringLiteral("--explicar não se combina com --preview, --csv nem --check"));
        if (!ExplanationCommand::parseOrders(options.explainOrders, explained, error))
            return usageError(error);
    }

    const QString iniPath = options.iniPath.isEmpty() ? settingsFilePath() : options.iniPath;
    CommandSettings settings;
    const bool loaded = settings.load(iniPath, error);
    settings.takePasswordFromEnvironment();
    if (!loaded || !settings.apply(options.overrides, error) || !settings.validate(error))
        return usageError(error);

    if (options.check)
        return SetupCheck(settings.connection(), m_console).run();
    if (options.explain)
        return ExplanationCommand(settings, m_console).run(explained);

    std::unique_ptr<CsvWriter> csv;
    if (!options.csvPath.isEmpty()) {
        csv = std::make_unique<CsvWriter>(options.csvPath);
        // Nothing is run when the file cannot even be created: the scheduler asked for it.
        if (!csv->open(error)) {
            m_console.error(QStringLiteral("quarvel-gerar: ") + error);
            return ExitCsvFailed;
        }
    }

    ConsoleRunWindow window(settings, m_console);
    GenerationRun generation(window);
    generation.setProgram(QStringLiteral("quarvel-gerar"));
    RunSummary summary;
    summary.preview = options.preview;
    generation.setPreview(options.preview);
    if (csv)
        summary.onRecordLeft = [&csv](const CommissionRecord& record) { csv->write(record); };
    generation.setObserver(summary);
    try {
        generation.ProcessaPedidos();
    } catch (const SilentAbort&) {
        // The run has already said why (the empty level table).
    } catch (...) {
        const QString failure = currentFailureMessage(QStringLiteral("falha desconhecida"));
        if (summary.outcome != RunSummary::Outcome::StatementFailed)
            summary.failure = failure;
    }
    summary.finish();
    window.closeWindow();

    const RunLog log(iniPath);
    if (!log.append(summary, {RunStarter::Command, settings.host(), settings.port().text(), settings.database(),
                              settings.user(), settings.password()}))
        m_console.error(QStringLiteral("aviso: não foi possível gravar o registro da geração em ") + log.path());

    // The failure is the server's or the client library's message, which may quote the password.
    const QString failure = scrubPassword(summary.failure, settings.password());
    switch (summary.outcome) {
    case RunSummary::Outcome::NotConnected:
        m_console.error(QStringLiteral("Sem conexão com o servidor: ") + failure);
        break;
    case RunSummary::Outcome::StatementFailed:
        m_console.error(QStringLiteral("A geração parou: ") + failure);
        break;
    case RunSummary::Outcome::ClaimLost:
        // The program's own words, and on a cluster node the server's after them.
        m_console.error(QStringLiteral("A geração parou: ") + failure);
        break;
    case RunSummary::Outcome::Refused:
        m_console.error(summary.failure);
        break;
    case RunSummary::Outcome::Stopped:
        m_console.error(QStringLiteral("A geração foi interrompida: ") + failure);
        break;
    default:
        break;
    }
    m_console.out(runReportText(options.preview
                                    ? QStringLiteral("Quarvel Automático MMN: prévia (preview) da geração de "
                                                     "comissões; nada foi gravado")
                                    : QStringLiteral("Quarvel Automático MMN: geração de comissões"),
                                summary, settings.password()));

    // The CSV replaces the previous one when it holds what the run did: every order walked, or
    // those up to the statement that ended the run, which its last line then names. A run that
    // never got to pay an order (no connection, no levels) leaves the previous file in place.
    int status = exitStatusOf(summary);
    if (!csv)
        return status;
    const bool stoppedHalfway =
        summary.outcome == RunSummary::Outcome::StatementFailed || summary.outcome == RunSummary::Outcome::ClaimLost;
    if (stoppedHalfway)
        csv->writeNote(QStringLiteral("A geração parou aqui: ") + failure);
    if (summary.outcome != RunSummary::Outcome::Completed && !stoppedHalfway) {
        csv->discard();
        return status;
    }
    if (!csv->commit(error)) {
        m_console.error(error);
        // A run that failed says so by its own status; the CSV's failure is then told above.
        if (status == ExitCompleted)
            status = ExitCsvFailed;
    }
    return status;
}
