// The reconciliation as a command.
#include "command/ReconciliationCommand.h"

#include "command/CommandOptions.h"
#include "command/CommandSettings.h"
#include "command/ConsoleOutput.h"
#include "command/ConsoleRunWindow.h"
#include "command/CsvWriter.h"
#include "command/ExitStatus.h"
#include "runlog/PasswordScrub.h"
#include "runlog/ReconciliationFigures.h"
#include "runlog/RunFigures.h"
#include "runlog/RunLog.h"

#include "core/DateFormat.h"
#include "core/Errors.h"
#include "run/GenerationRun.h"
#include "run/explain/Reconciliation.h"
#include "run/explain/ReconciliationWalk.h"
#include "statements/UnwritableValues.h"

#include <memory>

namespace {
const QString CsvColumn = QStringLiteral("conferencia");
} // namespace

ReconciliationCommand::ReconciliationCommand(const CommandSettings& settings, ConsoleOutput& console)
    : m_settings(settings), m_console(console) {}

// The CSV is opened first, then the period is walked, the table is listed, and the log, console
// and file are written from the same result. Later steps may still change `status` and `failure`,
// so both are settled before anything is reported.
int ReconciliationCommand::run(const CommandOptions& options, const QString& iniPath) {
    std::unique_ptr<CsvWriter> csv;
    // `csv` stays null without --csv, and that is what the last line tests. A file that cannot be
    // opened ends the command before it connects or walks.
    if (!options.csvPath.isEmpty()) {
        csv = std::make_unique<CsvWriter>(options.csvPath, CsvColumn);
        QString error;
        if (!csv->open(error)) {
            m_console.error(QStringLiteral("quarvel-gerar: ") + error);
            return ExitCsvFailed;
        }
    }

    ConsoleRunWindow window(m_settings, m_console);
    GenerationRun generation(window);
    generation.setProgram(QStringLiteral("quarvel-gerar"));
    // The walk is a preview even with --remover: deletions come only from Reconciliation::remove,
    // after the walk has completed.
    generation.setPreview(true);
    // A removal writes: it takes the database as a run does, from the start, so that a run
    // under way refuses it before it walks anything.
    generation.guard().setEnabled(options.remove);
    ReconciliationWalk walk;
    generation.setObserver(walk);
    runToEnd(generation, QStringLiteral("falha desconhecida"));
    walk.finish();
    // The session is still needed after this: the listing, the removal and the search for
    // unwritable values use it until it is closed below.
    window.closeWindow();

    ReconciliationResult result;
    result.usuario = m_settings.commissionUser();
    result.removing = options.remove;
    int status = exitStatusOf(walk.outcome);
    QString failure = scrubPassword(walk.failure, m_settings.password());
    // Only a completed walk is compared with the table. After a partial one, the records of orders
    // it never reached would look as if they were no longer due.
    if (walk.outcome == RunSummary::Outcome::Completed)
        listAndRemove(generation, window, walk, options, result, status, failure);
    // Called whatever the listing came to, even after it failed: the function itself decides
    // whether the connection can still be used.
    findUnwritable(generation, window, walk, result);
    // Nothing below reads the database, so the connection is not held while the log, the report
    // and the CSV are written.
    generation.session().close();

    logReconciliation(iniPath, walk, result);
    tellEnding(walk, failure);
    m_console.out(reportLines(options, walk, result).join(u'\n') + u'\n');
    return csv ? finishCsv(*csv, result, status) : status;
}

// `status` and `failure` come in with the walk's values and are overwritten on a refusal or a
// database error. `walk` is changed along with them, because the log, the final message and the
// report take the outcome from it.
void ReconciliationCommand::listAndRemove(GenerationRun& generation, const ConsoleRunWindow& window,
                                          ReconciliationWalk& walk, const CommandOptions& options,
                                          ReconciliationResult& result, int& status, QString& failure) {
    Reconciliation reconciliation(generation.session());
    try {
        // The walk let the database go at its end; the removal takes it again before the
        // listing it removes from is read.
        const std::optional<QString> refusal = options.remove ? generation.guard().take() : std::optional<QString>();
        // The optional holds a text only when the database was asked for and denied. Without
        // --remover it is empty, so a plain listing goes straight to the else branch without
        // taking anything.
        if (refusal) {
            walk.runRefused(*refusal);
            failure = *refusal;
            status = ExitRefused;
        } else {
            reconciliation.list(walk, window.baseDate(), window.movementType());
            result.listed = reconciliation.listed();
            // Set only after list() has returned. finishCsv and reportLines go by it to tell a
            // full listing from one that a refusal or an error cut short.
            result.listedAll = true;
            if (options.remove && (!walk.checkFailures.isEmpty() || !walk.removalFailures.isEmpty()))
                // A member the walk could not decide on would read as no longer due.
                result.removalRefused = QStringLiteral(
                    "a conferência encontrou verificações que falharam ao percorrer o período, e um registro "
                    "de um membro que ela não pôde decidir pareceria não mais devido");
            else if (options.remove)
                result.removal = reconciliation.remove(result.usuario);
            // Without a removal, whether not asked for or refused just above, all that was listed
            // is still in the table.
            result.remaining = result.removal ? reconciliation.remaining(*result.removal) : result.listed;
        }
    } catch (const DatabaseError& error) {
        failure = scrubPassword(error.namedMessage(), m_settings.password());
        walk.outcome = RunSummary::Outcome::StatementFailed;
        // Unlike `failure`, this keeps the message unscrubbed, so whatever prints it must scrub it
        // with the password, which reportLines hands to outcomeText for that.
        walk.failure = error.namedMessage();
        status = ExitStatementFailed;
    }
    // Reached after a listing, a refusal and a DatabaseError alike, so the database is not kept
    // from other runs while the unwritable values are searched.
    generation.guard().release();
    // A refusal or a failed statement has already set its own status and keeps it. Otherwise
    // failures outrank findings: one failed check and three records remaining give
    // ExitCompletedWithErrors, not ExitRecordsListed. With no failure and nothing remaining, the
    // status stays ExitCompleted.
    if (status == ExitCompleted) {
        const bool failed = !walk.checkFailures.isEmpty() || !walk.removalFailures.isEmpty() ||
                            (result.removal && !result.removal->failures.isEmpty()) || !result.removalRefused.isEmpty();
        if (failed)
            status = ExitCompletedWithErrors;
        else if (!result.remaining.isEmpty())
            status = ExitRecordsListed;
    }
}

// Beside the listing and whatever the walk met: a run would stop at each of them.
void ReconciliationCommand::findUnwritable(GenerationRun& generation, const ConsoleRunWindow& window,
                                           const ReconciliationWalk& walk, ReconciliationResult& result) {
    // A walk that was stopped or failed at a statement still gets this search, provided the server
    // answers and the connection is open.
    if (walk.outcome == RunSummary::Outcome::NotConnected || walk.outcome == RunSummary::Outcome::NotRun ||
        generation.session().serverFellSilent() || !generation.session().connection().isOpen())
        return;
    try {
        result.unwritable = UnwritableValues::find(generation.session().connection(), window.baseDate(),
                                                   window.movementType(), walk.storedAmounts);
    } catch (const DatabaseError& error) {
        // The error goes into a field of its own: failing here changes neither the walk's outcome
        // nor the exit status, and the listing already made still stands.
        result.unwritableUnread = error.message();
    }
}

QStringList ReconciliationCommand::reportLines(const CommandOptions& options, const ReconciliationWalk& walk,
                                               const ReconciliationResult& result) const {
    QStringList lines;
    lines << (options.remove ? QStringLiteral("Quarvel Automático MMN: conferência da tabela de comissões, com remoção")
                             : QStringLiteral("Quarvel Automático MMN: conferência da tabela de comissões; nada foi "
                                              "gravado"));
    lines << QStringLiteral("Início: %1  Fim: %2").arg(formatDateTime(walk.startedAt), formatDateTime(walk.endedAt));
    // A movement type of zero or less means that the period was not narrowed by type.
    lines << QStringLiteral("Período: ") + periodText(walk.base) +
                 (walk.movementType > 0 ? QStringLiteral("; tipo de movimento %1").arg(walk.movementType)
                                        : QStringLiteral("; todos os tipos de movimento"));
    lines << QStringLiteral("Pedidos percorridos: %1").arg(walk.ordersWalked().size());
    lines << reconciliationFigureLines(result, m_settings.password());
    // With a full listing the figures above are the result, so the outcome is spelled out only
    // when there is none.
    if (!result.listedAll)
        lines << QStringLiteral("Resultado: ") + outcomeText(walk, m_settings.password());
    return lines;
}

// Takes the status settled so far and returns it, unless the file fails after a reconciliation
// that itself went through.
int ReconciliationCommand::finishCsv(CsvWriter& csv, const ReconciliationResult& result, int status) {
    if (!result.listedAll) {
        csv.discard();
        return status;
    }
    writeCsv(csv, result);
    QString error;
    if (!csv.commit(error)) {
        m_console.error(error);
        // Finding records is a normal ending here, so ExitRecordsListed gives way to the CSV's
        // failure just as ExitCompleted does. Any other status reports something worse and is
        // kept, with the CSV's error told on the console only.
        if (status == ExitCompleted || status == ExitRecordsListed)
            return ExitCsvFailed;
    }
    return status;
}

void ReconciliationCommand::writeCsv(CsvWriter& csv, const ReconciliationResult& result) {
    for (const ReconciledRecord& record : result.remaining)
        csv.write(record.record, reconciliationCategoryName(record.category));
    // The optional is empty when no removal was asked for or it was refused. Returning here also
    // keeps the heading below from standing over no rows.
    if (!result.removal || result.removal->removed.isEmpty())
        return;
    // The records removed follow, under a line that says so: they are no longer in the table.
    csv.writeNote(QStringLiteral("Registros removidos por --remover (não estão mais na tabela):"));
    for (const ReconciledRecord& record : result.removal->removed)
        csv.write(record.record, reconciliationCategoryName(record.category));
}

void ReconciliationCommand::logReconciliation(const QString& iniPath, const ReconciliationWalk& walk,
                                              const ReconciliationResult& result) {
    const RunLog log(iniPath);
    const RunContext context{RunStarter::Command,   m_settings.host(), m_settings.port().text(),
                             m_settings.database(), m_settings.user(), m_settings.password()};
    // A log that cannot be written gives only a warning and leaves the exit status alone.
    if (!log.append(reconciliationLogEntry(walk, result, context)))
        m_console.error(QStringLiteral("aviso: não foi possível gravar o registro da conferência em ") + log.path());
}

void ReconciliationCommand::tellEnding(const ReconciliationWalk& walk, const QString& failure) {
    switch (walk.outcome) {
    case RunSummary::Outcome::NotConnected:
        m_console.error(QStringLiteral("Sem conexão com o servidor: ") + failure);
        break;
    case RunSummary::Outcome::StatementFailed:
    case RunSummary::Outcome::ClaimLost:
        m_console.error(QStringLiteral("A conferência parou: ") + failure);
        break;
    // A refusal is printed without a prefix, since its text already says why nothing was done.
    case RunSummary::Outcome::Refused:
        m_console.error(failure);
        break;
    case RunSummary::Outcome::Stopped:
        m_console.error(QStringLiteral("A conferência foi interrompida: ") + failure);
        break;
    default:
        break;
    }
    // Outside the switch, so that it follows the message of whichever outcome was told. The text
    // is scrubbed here because, unlike `failure`, it comes straight from the walk.
    if (!walk.serverStop.isEmpty())
        m_console.error(QStringLiteral("No servidor: ") + scrubPassword(walk.serverStop, m_settings.password()));
}
