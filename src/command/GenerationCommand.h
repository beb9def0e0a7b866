// quarvel-gerar as a whole: the options, the settings, then the set-up check or one
// generation run with the same code as the window, its log entry, its summary, the CSV and
// the exit status for the scheduler.
#pragma once

#include <QString>
#include <QStringList>

class ConsoleOutput;

class GenerationCommand {
public:
    explicit GenerationCommand(ConsoleOutput& console);

    // `arguments` without the program's name; returns the exit status (ExitStatus).
    int run(const QStringList& arguments);

private:
    int usageError(const QString& reason);

    ConsoleOutput& m_console;
};
