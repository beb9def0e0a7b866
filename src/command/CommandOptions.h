// The options of quarvel-gerar. An option that replaces a key of ERP.INI comes from the
// key's row of the settings table (SettingsTable.h); every other one is a row of the
// command's own table (CommandOptions.cpp) and a field here.
#pragma once

#include "settings/SettingsKey.h"

#include <QMap>
#include <QString>
#include <QStringList>

struct CommandOptions {
    QString iniPath; // empty: ERP.INI beside the executable
    // Keys of ERP.INI given on the command line, as text; the password is never one of them.
    QMap<SettingsKey, QString> overrides;
    QString csvPath; // empty: no CSV
    bool check = false;
    bool preview = false;   // the whole walk, nothing written (--preview)
    bool explain = false;   // --explicar: explain orders, nothing written
    QString explainOrders;  // their codes, as typed
    bool reconcile = false; // --conferir: the table against what the period owes, nothing written
    bool remove = false;    // --remover, with --conferir: removes the open records that may go
    bool help = false;
    bool version = false;
};

// Reads the arguments after the program's name. False with `error` set (in the operator's
// words) for an unknown option, a missing value or a value given to a flag.
bool parseCommandOptions(const QStringList& arguments, CommandOptions& options, QString& error);
// The text of --help.
QString commandHelpText();
