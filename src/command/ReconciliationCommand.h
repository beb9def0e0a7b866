// quarvel-gerar --conferir [--remover]: the table against what the period owes. It walks the
// period as a preview does, lists the records no run will ever put right (Reconciliation), and
// with --remover removes those of the run's own user that may go, under the run's claim. Its
// report, its log entry, its CSV (a run's lines plus the column `conferencia`) and its exit
// status: 8 while anything is listed.
#pragma once

#include <QString>

class CommandSettings;
class ConsoleOutput;
class CsvWriter;
class ReconciliationWalk;
struct CommandOptions;
struct ReconciliationResult;

class ReconciliationCommand {
public:
    ReconciliationCommand(const CommandSettings& settings, ConsoleOutput& console);

    int run(const CommandOptions& options, const QString& iniPath);

private:
    void tellEnding(const ReconciliationWalk& walk, const QString& failure);
    void writeCsv(CsvWriter& csv, const ReconciliationResult& result);
    void logReconciliation(const QString& iniPath, const ReconciliationWalk& walk, const ReconciliationResult& result);

    const CommandSettings& m_settings;
    ConsoleOutput& m_console;
};
