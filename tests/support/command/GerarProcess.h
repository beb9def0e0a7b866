// quarvel-gerar run as the scheduler runs it, for the command's process tests: the built
// executable with the test ERP.INI, its exit status, what it printed and the log it kept.
#pragma once

#include "database/ConnectionSettings.h"

#include <QProcess>
#include <QString>
#include <QStringList>

struct CommandResult {
    int status = -1; // -2 when it crashed or was killed
    QString out;
    QString err;
};

// The demo's network and orders, as SQL.
QString demoData();

// The test ERP.INI (the template the demo and the Windows package check fill too) in `dir` for
// `connection`, with a blank base date and `changes` applied ("KEY=" empties one); its path.
QString writeSettings(const QString& dir, const ConnectionSettings& connection, const QStringList& changes = {});

// Starts quarvel-gerar with `arguments`; QUARVEL_SENHA is set to `password` unless it is null.
void startGerar(QProcess& process, const QStringList& arguments, const QString& password = QString());
// Waits for a process started with startGerar() and takes what it printed.
CommandResult finishGerar(QProcess& process);
CommandResult runGerar(const QStringList& arguments, const QString& password = QString());

// The run log quarvel-gerar keeps beside the ERP.INI in `dir`.
QString runLogPath(const QString& dir);
// That log's text, without a byte order mark and with its lines ending in "\n"; empty when
// there is none.
QString readRunLog(const QString& dir);
