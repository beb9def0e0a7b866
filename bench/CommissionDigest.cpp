// The fingerprint of comissao_clie.
#include "CommissionDigest.h"

#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

// Groups the records by tipo and status and joins one text per group; the order by keeps the
// groups in the same sequence from run to run. An empty table gives an empty text too, just as a
// failed query does.
QString commissionDigest(QSqlDatabase& db) {
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("select tipo, status, count(*), round(sum(comissao), 2), sum(cliente), "
                                   "sum(movimento) from comissao_clie group by tipo, status order by tipo, status")))
        return QString();
    QStringList parts;
    while (query.next()) {
        parts << QStringLiteral("%1/%2: %3 %4 %5 %6")
                     .arg(query.value(0).toString(), query.value(1).toString(), query.value(2).toString(),
                          query.value(3).toString(), query.value(4).toString(), query.value(5).toString());
    }
    return parts.join(QStringLiteral("; "));
}
