// The values of a run's period that no record can be written with, found before a run: a run
// meets them only at the order that carries them, and then stops there with the server's or
// the driver's own words ("Incorrect date value: ''", "Invalid floating point value"). Listed
// in the operator's words, one line each, by --check and --conferir:
//
//   - a period's order closed on a date that is not one (day or month 0, 0000-00-00, which a
//     server without NO_ZERO_IN_DATE keeps): its records carry it as data_movimento;
//   - a paid order's amounts that the amount columns of comissao_clie (valor, comissao,
//     percentual, at the types the table has; an unknown type as DECIMAL(15,2)) cannot hold, or
//     that are not finite numbers: its net value, its commission base (pedido.perccomissao of
//     the net value), the commission of a level on that base, and the graduation bonus at the
//     largest graduation percentage;
//   - a level's percentage (or fixed amount) and a graduation's percentage the columns cannot
//     hold.
//
// What a record holds after the run's arithmetic depends on the chain it climbs; what is
// listed is what no record of the order could hold whatever the chain, so a line always
// means a run that would stop. Two statements for the whole period: the levels and
// graduations, then only the period's orders that may carry such a value (filtered on the
// server without any arithmetic that could overflow there), checked here exactly.
#pragma once

#include "rules/BaseDate.h"
#include "statements/StoredAmounts.h"

#include <QString>
#include <QStringList>

class QSqlDatabase;

class UnwritableValues {
public:
    // At most this many lines; the last then says how many more there are.
    static constexpr int MostLines = 100;

    // The lines, in the order of the levels, the graduations, then the orders by code; empty
    // when there is none. `db`'s session must read the run's statements as a run's does
    // (sessionModeStatement()). Throws DatabaseError.
    static QStringList find(QSqlDatabase& db, const BaseDate& base, qint64 movementType, const StoredAmounts& amounts);
};
