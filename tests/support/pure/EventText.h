// How the event logs write what they record, so that two logs compare line for line: amounts,
// yes and no, and a commission record.
#pragma once

#include "rules/CommissionRecord.h"

#include <QString>

// An amount as the run holds it: the shortest text that reads back as the same double.
QString amountText(double value);
QString yesNoText(bool value);
// A record's columns as ErpTestDatabase::commissions() lists a row, with its `data` too.
QString recordLine(const CommissionRecord& record);
