// One run's entry in the run log: when and how it was started, against which server, and
// its figures.
#pragma once

#include "run/RunSummary.h"

#include <QString>

enum class RunStarter {
    Timer,   // the window's 20-second start
    Button,  // the window's "gerar"
    Command, // quarvel-gerar
};

// Where the run went: host, database and user may be written, the password never is (it is
// here only so that the server's messages in the entry can be scrubbed of it).
struct RunContext {
    RunStarter starter = RunStarter::Command;
    QString host;
    QString port;
    QString database;
    QString user;
    QString password;
};

QString runStarterText(RunStarter starter);
// An entry's first lines: its title, when the walk `summary` started and ended, what started it
// and where it went.
QStringList runEntryHeading(const QString& title, const RunSummary& summary, const RunContext& context);
// The entry's lines joined with "\n", the server's messages scrubbed of the password, ending
// with an empty line.
QString runLogEntry(const RunSummary& summary, const RunContext& context);
