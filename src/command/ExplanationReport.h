// The explanation of orders as the operator reads it, in Brazilian Portuguese: plain text in
// columns that line up in a Windows console and in a file, amounts as the run's report prints
// them, and last, for each order, the records a run would leave as lines of the run's CSV.
#pragma once

#include "rules/BaseDate.h"

#include <QString>

class ExplanationRecorder;

// Every order asked about, in the order asked. `stopped` is the failure that ended the walk
// (empty when it walked every order): orders it did not reach are left out.
QString explanationText(const ExplanationRecorder& recorder, const BaseDate& baseDate, qint64 movementType,
                        const QString& stopped);
