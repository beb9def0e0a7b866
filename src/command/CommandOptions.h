// The options of quarvel-gerar. Every option is one row of a table (CommandOptions.cpp),
// so a new one, such as a run that writes nothing, takes a row and a field.
#pragma once

#include "ProgramSettings.h"

#include <QMap>
#include <QString>
#include <QStringList>

struct CommandOptions {
    QString iniPath; // empty: ERP.INI beside the executable
    // Keys of ERP.INI given on the command line, as text; the password is never one of them.
    QMap<SettingsKey, QString> overrides;
    QString csvPath; // empty: no CSV
    bool check = false;
    bool preview = false; // the whole walk, nothing written
    bool help = false;
    bool version = false;
};

// Reads the arguments after the program's name. False with `error` set (in the operator's
// words) for an unknown option, a missing value or a value given to a flag.
bool parseCommandOptions(const QStringList& arguments, CommandOptions& options, QString& error);
// The text of --help.
QString commandHelpText();
