// The statement that selects the period's closed orders with commission-generating items.
#pragma once

#include "BaseDate.h"

#include <QString>

// A blank base date selects the server's current month; otherwise the orders closed on or
// after its first day (30/12/1899 for text that is not a date). A movement type above 0
// selects that type only.
QString orderStatement(const BaseDate& baseDate, qint64 movementType);
