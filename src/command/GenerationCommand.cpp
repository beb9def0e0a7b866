// quarvel-gerar as a whole.
#include "GenerationCommand.h"

#include "CommandOptions.h"
#include "CommandSettings.h"
#include "ConsoleOutput.h"
#include "ConsoleRunWindow.h"
#include "CsvWriter.h"
#include "ExitStatus.h"
#include "PasswordScrub.h"
#include "RunEntry.h"
#include "RunLog.h"
#include "RunReport.h"
#include "SetupCheck.h"

#include "Errors.h"
#include "FailureMessage.h"
#include "GenerationRun.h"
#include "RunSummary.h"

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

    const QString iniPath = options.iniPath.isEmpty() ? settingsFilePath() : options.iniPath;
    CommandSettings settings;
    const bool loaded = settings.load(iniPath, error);
    settings.takePasswordFromEnvironment();
    if (!loaded || !settings.apply(options.overrides, error) || !settings.validate(error))
        return usageError(error);

    const ConnectionSettings connection{settings.host(), settings.port().toInt(), settings.database(), settings.user(),
                                        settings.password()};
    if (options.check)
        return SetupCheck(connection, m_console).run();

    std::unique_ptr<CsvWriter> csv;
    if (!options.csvPath.isEmpty()) {
        csv = std::make_unique<CsvWriter>(options.csvPath);
        if (!csv->open(error))
            return usageError(error);
    }

    ConsoleRunWindow window(settings, m_console);
    GenerationRun generation(window);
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
    if (!log.append(summary, {RunStarter::Command, settings.host(), settings.port(), settings.database(),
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

    // The exit status says how the run went in the database; a CSV that could not be
    // finished is told on standard error.
    // A CSV of a run that a statement ended says so on its last line: it holds what came
    // before, not the whole period.
    if (csv && summary.outcome == RunSummary::Outcome::StatementFailed)
        csv->writeNote(QStringLiteral("A geração parou aqui: ") + failure);
    if (csv && !csv->close(error))
        m_console.error(error);
    return exitStatusOf(summary);
}
