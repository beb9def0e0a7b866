// quarvel-gerar as a whole: the options, the settings, then the set-up check or one
// generation run with the same code as the window, its log entry, its summary, the CSV and
// the exit status for the scheduler.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class CommandSettings;
class ConsoleOutput;
class CsvWriter;
class RunSummary;
struct CommandOptions;

class GenerationRun;

class GenerationCommand {
public:
    explicit GenerationCommand(ConsoleOutput& console);

    // `arguments` without the program's name; returns the exit status (ExitStatus).
    int run(const QStringList& arguments);

private:
    int usageError(const QString& reason);
    // The orders of --explicar, when it is given; false with `error` set for a malformed list
    // or options it does not go with.
    static bool readExplainedOrders(const CommandOptions& options, QList<qint64>& pedidos, QString& error);
    // ERP.INI, the password from the environment and the options, checked; false with
    // `error` set as a usage error.
    static bool readSettings(const CommandOptions& options, const QString& iniPath, CommandSettings& settings,
                             QString& error);
    // One run (or preview) of the period: its log entry, its messages, its report and its CSV.
    int generate(const CommandOptions& options, const QString& iniPath, const CommandSettings& settings);
    void logRun(const QString& iniPath, const CommandSettings& settings, const RunSummary& summary);
    // The names (cliente.razao) of the members the report lists, on the run's connection.
    static void readMemberNames(GenerationRun& generation, RunSummary& summary);
    // Why the run ended, when it did not end well, on standard error; then what it cut on the
    // server (`serverStop`, scrubbed), if anything.
    void tellEnding(const RunSummary& summary, const QString& failure, const QString& serverStop);
    // Puts the CSV in place, or leaves the previous one; returns the run's status, or the
    // CSV's failure when the run itself ended well.
    int finishCsv(CsvWriter& csv, const RunSummary& summary, const QString& failure, int status);

    ConsoleOutput& m_console;
};
