// quarvel-gerar as a scheduler starts it, for the tests of runs that meet each other: its
// ERP.INI for a test database, the process started and finished, the network the races use.
#pragma once

#include "ErpTestDatabase.h"

#include <QProcess>
#include <QString>
#include <QStringList>

struct GerarResult {
    int status = -1; // the exit status; -2 when it crashed or was killed
    QString err;     // standard error, "<did not finish>" when it never ended
};

// The demo network with 300 more orders of this month spread over its members.
QString raceNetwork();
// The test ERP.INI in `dir` for `connection`, blank base date; its path.
QString writeGerarSettings(const QString& dir, const ConnectionSettings& connection);
// Starts quarvel-gerar with `arguments`, QUARVEL_SENHA unset.
void startGerar(QProcess& process, const QStringList& arguments);
// Waits for it (a few minutes at most) and takes what it printed on standard error.
GerarResult finishGerar(QProcess& process);
// One run to its end.
GerarResult runGerar(const QStringList& arguments);
// Open records recorded twice in `db`: the same order, member, kind and level.
QStringList duplicateRecords(ErpTestDatabase& db);
