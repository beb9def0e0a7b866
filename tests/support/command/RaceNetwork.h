// The data of runs that meet each other: a network with enough orders that two runs started
// together overlap, and the records such runs could write twice.
#pragma once

#include "ErpTestDatabase.h"

#include <QString>
#include <QStringList>

// The demo network with 300 more orders of this month spread over its members.
QString raceNetwork();
// Open records recorded twice in `db`: the same order, member, kind and level.
QStringList duplicateRecords(ErpTestDatabase& db);
