// A cluster node told apart from a single server, and its causal reads.
#include "ClusterNode.h"

#include "CheckedQuery.h"

#include <QSqlQuery>
#include <QVariant>

bool isClusterNode(QSqlDatabase& db) {
    QSqlQuery query(db);
    query.setForwardOnly(true);
    execChecked(query, QStringLiteral("SHOW GLOBAL VARIABLES LIKE 'wsrep_on'"));
    return query.next() && query.value(1).toString().compare(QLatin1String("ON"), Qt::CaseInsensitive) == 0;
}

QString causalReadsStatement() {
    // 1: reads (SELECT, SHOW, BEGIN) wait; the writes are certified against the cluster anyway.
    return QStringLiteral("SET SESSION wsrep_sync_wait = 1");
}

void askForCausalReads(QSqlDatabase& db) {
    if (!isClusterNode(db))
        return;
    QSqlQuery query(db);
    execChecked(query, causalReadsStatement());
}
