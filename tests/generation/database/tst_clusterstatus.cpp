// A cluster node's status for the set-up check: the warnings an operator must see, and the
// reading over a connection, which on a single server says that it is none.
#include "ErpTestDatabase.h"

#include "core/Errors.h"
#include "database/ClusterStatus.h"
#include "database/MysqlConnection.h"

#include <QtTest>

class TestClusterStatus : public QObject {
    Q_OBJECT

private slots:
    void warningsByNodeState_data();
    void warningsByNodeState();
    void singleServerIsNoCluster();
};

void TestClusterStatus::warningsByNodeState_data() {
    QTest::addColumn<bool>("clusterNode");
    QTest::addColumn<QString>("localState");
    QTest::addColumn<QString>("component");
    QTest::addColumn<QStringList>("expected");
    const QString notPrimary = QStringLiteral(
        "o nó não está no componente primário do cluster (wsrep_cluster_status = non-Primary): perdeu o contato com "
        "os demais nós e não aceita gravações; conecte-se a outro nó");
    // The %1 takes the node's local state, so arg("Donor/Desynced") yields the full warning for
    // the donor row.
    const QString notSynced = QStringLiteral("o nó não está sincronizado com o cluster (wsrep_local_state_comment = "
                                             "%1): espere que fique Synced ou conecte-se a outro nó");
    QTest::newRow("healthy node") << true << "Synced"
                                  << "Primary" << QStringList();
    // A donor is still in the primary component, so only the synchronisation warning is due.
    QTest::newRow("donor") << true << "Donor/Desynced"
                           << "Primary" << QStringList{notSynced.arg("Donor/Desynced")};
    // Both conditions fail at once. The lists are compared element by element, so the component
    // warning must come before the synchronisation one.
    QTest::newRow("without quorum") << true << "Initialized"
                                    << "non-Primary" << QStringList{notPrimary, notSynced.arg("Initialized")};
    // An empty state and "Disconnected" are neither Synced nor Primary, yet no warning is
    // expected: the cluster flag must be looked at before the two texts.
    QTest::newRow("single server") << false << ""
                                   << "Disconnected" << QStringList();
}

void TestClusterStatus::warningsByNodeState() {
    QFETCH(bool, clusterNode);
    QFETCH(QString, localState);
    QFETCH(QString, component);
    QFETCH(QStringList, expected);
    ClusterStatus status;
    status.clusterNode = clusterNode;
    // The size is the same in every row, so these cases show only the effect of the flag, the
    // state and the component.
    status.clusterSize = 3;
    status.localState = localState;
    status.component = component;
    QCOMPARE(status.warnings(), expected);
}

// Reads the status over the fixture's admin connection, so it needs a database server that is not
// a cluster node; a fixture that is not ready fails the test with its own error.
void TestClusterStatus::singleServerIsNoCluster() {
    ErpTestDatabase db;
    QVERIFY2(db.isReady(), qPrintable(db.error()));
    QSqlDatabase connection = db.admin();
    // A DatabaseError from the reading becomes a test failure carrying its message, instead of
    // escaping the slot.
    try {
        const ClusterStatus status = readClusterStatus(connection);
        QVERIFY(!status.clusterNode);
        QCOMPARE(status.clusterSize, 0);
        QVERIFY(!status.isPrimary());
        QVERIFY(status.warnings().isEmpty());
        QCOMPARE(status.syncWait, 0); // MariaDB knows the variable even when it is no cluster node
    } catch (const DatabaseError& error) {
        QFAIL(qPrintable(error.message()));
    }
}

QTEST_GUILESS_MAIN(TestClusterStatus)
#include "tst_clusterstatus.moc"
