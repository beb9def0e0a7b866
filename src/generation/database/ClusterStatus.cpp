// A cluster node's state for the set-up check.
#include "database/ClusterStatus.h"

#include "database/CheckedQuery.h"
#include "database/ClusterNode.h"

#include <QSqlQuery>
#include <QVariant>
#include <functional>

// Collects a node's cluster state into one struct and turns it into warnings for the operator.
// readClusterStatus fills the struct through readShow, which hands each row to a callback;
// warnings() then judges the stored values without asking the server again. A variable the server
// does not return leaves its field at the default.
QStringList ClusterStatus::warnings() const {
    QStringList list;
    // On a single server component and localState may be empty, and both checks below would then
    // warn.
    if (!clusterNode)
        return list;
    if (!isPrimary())
        list << QStringLiteral("o nó não está no componente primário do cluster (wsrep_cluster_status = %1): perdeu "
                               "o contato com os demais nós e não aceita gravações; conecte-se a outro nó")
                    .arg(component);
    // Independent of the check above: a node with component "Primary" and state "Joined" gets this
    // warning alone.
    if (!isSynced())
        list << QStringLiteral("o nó não está sincronizado com o cluster (wsrep_local_state_comment = %1): espere "
                               "que fique Synced ou conecte-se a outro nó")
                    .arg(localState);
    return list;
}

namespace {
// Every row of a SHOW … LIKE as name → value; none where the server lacks the variable.
void readShow(QSqlQuery& query, const QString& sql, const std::function<void(const QString&, const QString&)>& take) {
    execChecked(query, sql);
    // The name is lowered so that the callbacks' comparisons with lower-case literals hold however
    // the server writes it.
    while (query.next())
        take(query.value(0).toString().toLower(), query.value(1).toString());
}
} // namespace

ClusterStatus readClusterStatus(QSqlDatabase& db) {
    ClusterStatus status;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    status.clusterNode = isClusterNode(db);
    // With no row the callback never runs and syncWait keeps -1, distinct from a server's own 0.
    readShow(query, QStringLiteral("SHOW SESSION VARIABLES LIKE 'wsrep_sync_wait'"),
             [&](const QString&, const QString& value) { status.syncWait = value.toInt(); });
    readShow(query,
             QStringLiteral("SHOW GLOBAL STATUS WHERE Variable_name IN ('wsrep_cluster_size', "
                            "'wsrep_local_state_comment', 'wsrep_cluster_status')"),
             [&](const QString& name, const QString& value) {
                 if (name == QLatin1String("wsrep_cluster_size"))
                     status.clusterSize = value.toInt();
                 else if (name == QLatin1String("wsrep_local_state_comment"))
                     status.localState = value;
                 else if (name == QLatin1String("wsrep_cluster_status"))
                     status.component = value;
             });
    return status;
}
