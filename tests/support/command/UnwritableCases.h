// A period whose one order, level or graduation carries a value no record can be written with
// (a closing date that is not one, amounts the record's columns cannot hold), as the ERP may
// keep them: the cases --check and --conferir must name beforehand, each with the lines they
// name it by and what a run on it ends with.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

struct UnwritableCase {
    QString name;
    // Run after unwritableNetwork(), on the test's own connection (its sql_mode as the case
    // needs it, set back after).
    QString script;
    QStringList lines; // as UnwritableValues words them, in its order
    int runStatus = 0; // of a run on that period
};

// Levels 1 (10 %), members 1 ← 2 ← 3, and order 7 of member 3 closed today, worth 100 at
// perccomissao 100: a run pays member 2 10,00 on it.
QString unwritableNetwork();
// The cases, with "nothing unwritable" first.
QList<UnwritableCase> unwritableCases();
