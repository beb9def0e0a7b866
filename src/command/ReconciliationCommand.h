// quarvel-gerar --conferir [--remover]: the table against what the period owes. It walks the
// period as a preview does, lists the records no run will ever put right (Reconciliation), and
// with --remover removes those of the run's own user that may go, under the run's claim. Its
// report, its log entry, its CSV (a run's lines plus the column `conferencia`) and its exit
// status: 8 while anything is listed.
#pragma once

#include <QString>
#include <QStringList>

class CommandSettings;
class ConsoleOutput;
class ConsoleRunWindow;
class CsvWriter;
class GenerationRun;
class ReconciliationWalk;
struct CommandOptions;
struct ReconciliationResult;

class ReconciliationCommand {
public:
    ReconciliationCommand(const CommandSettings& settings, ConsoleOutput& console);

    int run(const CommandOptions& options, const QString& iniPath);

private:
    // After a walk that went over the whole period: the listing and, when asked, the removal,
    // under the run's claim; `status` and `failure` as they end.
    void listAndRemove(GenerationRun& generation, const ConsoleRunWindow& window, ReconciliationWalk& walk,
                       const CommandOptions& options, ReconciliationResult& result, int& status, QString& failure);
    // The period's values a run could not write, once the server answered the walk.
    static void findUnwritable(GenerationRun& generation, const ConsoleRunWindow& window,
                               const ReconciliationWalk& walk, ReconciliationResult& result);
    QStringList reportLines(const CommandOptions& options, const ReconciliationWalk& walk,
                            const ReconciliationResult& result) const;
    // Writes the CSV of a whole listing (throws away one of a listing not read whole); the
    // status a CSV that cannot be written makes of `status`.
    int finishCsv(CsvWriter& csv, const ReconciliationResult& result, int status);
    void tellEnding(const ReconciliationWalk& walk, const QString& failure);
    void writeCsv(CsvWriter& csv, const ReconciliationResult& result);
    void logReconciliation(const QString& iniPath, const ReconciliationWalk& walk, const ReconciliationResult& result);

    const CommandSettings& m_settings;
    ConsoleOutput& m_console;
};
