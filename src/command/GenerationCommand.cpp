// quarvel-gerar as a whole.
#include "command/GenerationCommand.h"

#include "command/CommandOptions.h"
#include "command/CommandSettings.h"
#include "command/ConsoleOutput.h"
#include "command/ConsoleRunWindow.h"
#include "command/CsvWriter.h"
#include "command/ExitStatus.h"
#include "command/ExplanationCommand.h"
#include "command/ReconciliationCommand.h"
#include "command/RunReport.h"
#include "command/SetupCheck.h"
#include "runlog/PasswordScrub.h"
#include "runlog/RunEntry.h"
#include "runlog/RunLog.h"
#include "settings/ProgramSettings.h"

#include "core/Errors.h"
#include "run/GenerationRun.h"
#include "run/RunSummary.h"
#include "statements/CommissionStatements.h"

#include <QSqlQuery>

#include <memory>

namespace {

int exitStatusOfRun(const RunSummary& summary) {
    if (summary.outcome == RunSummary::Outcome::Completed &&
        (!summary.checkFailures.isEmpty() || !summary.removalFailures.isEmpty()))
        return ExitCompletedWithErrors;
    return exitStatusOf(summary.outcome);
}

// The run stopped at a statement or at its lost claim: what it wrote up to there stays.
bool stoppedHalfway(const RunSummary& summary) {
    return summary.outcome == RunSummary::Outcome::StatementFailed || summary.outcome == RunSummary::Outcome::ClaimLost;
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
    if (!readExplainedOrders(options, explained, error))
        return usageError(error);
    if (options.remove && !options.reconcile)
        return usageError(QStringLiteral("--remover só se usa com --conferir"));
    if (options.reconcile && (options.preview || options.check || options.explain))
        return usageError(QStringLiteral("--conferir não se combina com --preview, --check nem --explicar"));

    const QString iniPath = options.iniPath.isEmpty() ? settingsFilePath() : options.iniPath;
    CommandSettings settings;
    if (!readSettings(options, iniPath, settings, error))
        return usageError(error);

    // Their reports name the period by the date the settings give, which this one lacks.
    if ((options.explain || options.reconcile) && settings.baseDate().isPreviousMonth())
        return usageError(QStringLiteral("--data-base mes-anterior vale para a geração e a prévia, não para "
                                         "--explicar nem --conferir: dê a data"));
    if (options.check) {
        SetupCheck check(settings.connection(), m_console, settings.notes(), settings.passwordHadCapitals());
        check.setPeriod(settings.baseDate(), settings.movementType());
        return check.run();
    }
    if (options.explain)
        return ExplanationCommand(settings, m_console).run(explained);
    if (options.reconcile)
        return ReconciliationCommand(settings, m_console).run(options, iniPath);
    return generate(options, iniPath, settings);
}

bool GenerationCommand::readExplainedOrders(const CommandOptions& options, QList<qint64>& pedidos, QString& error) {
    if (!options.explain)
        return true;
    if (options.preview || options.check || !options.csvPath.isEmpty()) {
        error = QStringLiteral("--explicar não se combina com --preview, --csv nem --check");
        return false;
    }
    return ExplanationCommand::parseOrders(options.explainOrders, pedidos, error);
}

bool GenerationCommand::readSettings(const CommandOptions& options, const QString& iniPath, CommandSettings& settings,
                                     QString& error) {
    const bool loaded = settings.load(iniPath, error);
    settings.takePasswordFromEnvironment();
    return loaded && settings.apply(options.overrides, error) && settings.validate(error);
}

int GenerationCommand::generate(const CommandOptions& options, const QString& iniPath,
                                const CommandSettings& settings) {
    std::unique_ptr<CsvWriter> csv;
    if (!options.csvPath.isEmpty()) {
        csv = std::make_unique<CsvWriter>(options.csvPath);
        // Nothing is run when the file cannot even be created: the scheduler asked for it.
        QString error;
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
    summary.settingsNotes = settings.notes();
    generation.setPreview(options.preview);
    if (csv)
        summary.onRecordLeft = [&csv](const CommissionRecord& record) { csv->write(record); };
    generation.setObserver(summary);
    // The run tells the summary how it ended.
    runToEnd(generation, QStringLiteral("falha desconhecida"));
    summary.finish();
    window.closeWindow();
    // The server says only "Access denied": the likely cause is ours to say.
    if (summary.outcome == RunSummary::Outcome::NotConnected && settings.passwordHadCapitals() &&
        summary.failure.contains(QLatin1String("Access denied")))
        summary.failure += QStringLiteral(". ") + passwordCapitalsHint();

    readMemberNames(generation, summary);
    logRun(iniPath, settings, summary);
    // The failure is the server's or the client library's message, which may quote the password.
    const QString failure = scrubPassword(summary.failure, settings.password());
    tellEnding(summary, failure, scrubPassword(summary.serverStop, settings.password()));
    m_console.out(runReportText(options.preview
                                    ? QStringLiteral("Quarvel Automático MMN: prévia (preview) da geração de "
                                                     "comissões; nada foi gravado")
                                    : QStringLiteral("Quarvel Automático MMN: geração de comissões"),
                                summary, settings.password()));
    const int status = exitStatusOfRun(summary);
    return csv ? finishCsv(*csv, summary, failure, status) : status;
}

void GenerationCommand::logRun(const QString& iniPath, const CommandSettings& settings, const RunSummary& summary) {
    const RunLog log(iniPath);
    if (!log.append(summary, {RunStarter::Command, settings.host(), settings.port().text(), settings.database(),
                              settings.user(), settings.password()}))
        m_console.error(QStringLiteral("aviso: não foi possível gravar o registro da geração em ") + log.path());
}

void GenerationCommand::readMemberNames(GenerationRun& generation, RunSummary& summary) {
    QList<qint64> codes;
    for (const auto& member : summary.topMembers(ReportedMembers))
        codes << member.first;
    if (codes.isEmpty() || !generation.session().connection().isOpen())
        return;
    // One statement after the walk; the report goes without names when it fails.
    try {
        generation.session().lookup(clientNamesStatement(codes), [&](QSqlQuery& query) {
            while (query.next())
                summary.memberNames.insert(query.value(0).toLongLong(), query.value(1).toString().trimmed());
        });
    } catch (const AppError&) {
    }
}

void GenerationCommand::tellEnding(const RunSummary& summary, const QString& failure, const QString& serverStop) {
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
    // What the run cut on the server when it gave up, right under why it stopped.
    if (!summary.serverStop.isEmpty())
        m_console.error(QStringLiteral("No servidor: ") + serverStop);
}

// The CSV replaces the previous one when it holds what the run did: every order walked, or
// those up to the statement that ended the run, which its last line then names. A run that
// never got to pay an order (no connection, no levels) leaves the previous file in place.
int GenerationCommand::finishCsv(CsvWriter& csv, const RunSummary& summary, const QString& failure, int status) {
    if (stoppedHalfway(summary))
        csv.writeNote(QStringLiteral("A geração parou aqui: ") + failure);
    if (summary.outcome != RunSummary::Outcome::Completed && !stoppedHalfway(summary)) {
        csv.discard();
        return status;
    }
    QString error;
    if (!csv.commit(error)) {
        m_console.error(error);
        // A run that failed says so by its own status; the CSV's failure is then told above.
        if (status == ExitCompleted)
            return ExitCsvFailed;
    }
    return status;
}
