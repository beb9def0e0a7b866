// The data of runs whose server stops answering or answers too slowly: a small network, the
// slow insert that holds a run mid-walk, and whether what a cut run left is whole.
#pragma once

#include <QString>
#include <QStringList>

// Three levels up from buyer 100 (sponsors 50, 20, 10), one commission group, five orders of
// this month worth 100 to 500: every order pays three members, fifteen records.
QString silenceNetwork();
// The insert of member 50's records made `seconds` slower on the server (trigger "lento"), and
// the script that drops it again.
QString slowInsert(double seconds);
QString fastInsert();
// Whether every record of `records` is one of `complete`: nothing half written, nothing else.
bool onlyWholeRecords(const QStringList& records, const QStringList& complete);
