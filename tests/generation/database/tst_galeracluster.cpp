// What a run on a Galera cluster can count on, shown on the fixture's three nodes: each
// node is a Synced member; a read with causal reads sees a commit made on another node; the
// server's own named lock does not reach across nodes; of two transactions writing one row
// on two nodes the second fails at COMMIT as a deadlock; a node without quorum refuses
// queries; a killed node rejoins with the others' data, as a new member. What names a node among
// the members: its client address where it sets one, AUTO where it does not (the default); its
// member's UUID in mysql.wsrep_cluster_members, which a user without the grant may not read.
#include "ErpTestDatabase.h"
#include "GaleraCluster.h"
#include "NodeConnection.h"

#include <QtTest>

using Addresses = GaleraCluster::Addresses;
Q_DECLARE_METATYPE(GaleraCluster::Addresses)

namespace {

const QString DeadlockMessage = QStringLiteral("Deadlock found when trying to get lock; try restarting transaction");
const QString NoQuorumMessage = QStringLiteral("WSREP has not yet prepared node for application use");
// What a cluster node answers to GET_LOCK on releases that refuse it there.
const QString GetLockMessage =
    QStringLiteral("This version of MariaDB doesn't yet support 'GET_LOCK in cluster (WSREP_ON=ON)'");

// A status variable of the node, as any user reads it.
QString statusOf(NodeConnection& connection, const QString& name) {
    if (!connection.exec(QStringLiteral("SELECT variable_value FROM information_schema.global_status WHERE "
                                        "variable_name = '%1'")
                             .arg(name.toUpper())) ||
        connection.values().size() != 1)
        return QStringLiteral("(%1)").arg(connection.error());
    return connection.values().constFirst();
}

} // namespace

class TestGaleraCluster : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void eachNodeIsSyncedMember_data();
    void eachNodeIsSyncedMember();
    void membersByAddressAndUuid_data();
    void membersByAddressAndUuid();
    void causalReadSeesOtherNodesCommit_data();
    void causalReadSeesOtherNodesCommit();
    void namedLockGuardsOnlyItsNode_data();
    void namedLockGuardsOnlyItsNode();
    void sameRowOnTwoNodesFailsSecondCommit_data();
    void sameRowOnTwoNodesFailsSecondCommit();
    void nodeWithoutQuorumRefusesQueries();
    void killedNodeRejoinsWithOthersData();

private:
    GaleraCluster m_cluster;
    GaleraCluster m_autoCluster{Addresses::Auto};
    // Set by a test that breaks the cluster, so that cleanup() mends it for the next one.
    bool m_disturbed = false;
};

void TestGaleraCluster::initTestCase() {
    QVERIFY2(m_cluster.isReady(), qPrintable(m_cluster.error()));
    QVERIFY2(m_autoCluster.isReady(), qPrintable(m_autoCluster.error()));
}

void TestGaleraCluster::cleanup() {
    if (!m_disturbed)
        return;
    m_disturbed = false;
    QVERIFY2(m_cluster.restore(), qPrintable(m_cluster.error()));
}

void TestGaleraCluster::eachNodeIsSyncedMember_data() {
    QTest::addColumn<int>("node");
    for (int n = 1; n <= GaleraCluster::NodeCount; ++n)
        QTest::addRow("node %d", n) << n;
}

void TestGaleraCluster::eachNodeIsSyncedMember() {
    QFETCH(int, node);
    NodeConnection connection(m_cluster.node(node), QStringLiteral("member"));
    QVERIFY2(connection.isOpen(), qPrintable(connection.error()));
    QVERIFY2(connection.exec(QStringLiteral("SELECT @@wsrep_on")), qPrintable(connection.error()));
    QCOMPARE(connection.values(), QStringList{QStringLiteral("1")});
    // SHOW STATUS gives name and value: read the value through information_schema instead.
    const QString status = QStringLiteral("SELECT variable_value FROM information_schema.global_status "
                                          "WHERE variable_name = '%1'");
    QVERIFY2(connection.exec(status.arg(QStringLiteral("WSREP_CLUSTER_SIZE"))), qPrintable(connection.error()));
    QCOMPARE(connection.values(), QStringList{QStringLiteral("3")});
    QVERIFY2(connection.exec(status.arg(QStringLiteral("WSREP_LOCAL_STATE_COMMENT"))), qPrintable(connection.error()));
    QCOMPARE(connection.values(), QStringList{QStringLiteral("Synced")});
    QVERIFY2(connection.exec(status.arg(QStringLiteral("WSREP_CLUSTER_STATUS"))), qPrintable(connection.error()));
    QCOMPARE(connection.values(), QStringList{QStringLiteral("Primary")});
    // The fixture's ERP database is on every node, whole.
    QVERIFY2(connection.exec(QStringLiteral("SELECT COUNT(*) FROM information_schema.tables "
                                            "WHERE table_schema = 'erp' AND table_name = 'comissao_clie'")),
             qPrintable(connection.error()));
    QCOMPARE(connection.values(), QStringList{QStringLiteral("1")});
}

void TestGaleraCluster::membersByAddressAndUuid_data() {
    QTest::addColumn<Addresses>("addresses");
    QTest::newRow("nodes that name their address") << Addresses::Named;
    QTest::newRow("nodes that leave it at AUTO") << Addresses::Auto;
}

// Every node lists the members' client addresses (or AUTO for each) and, in
// mysql.wsrep_cluster_members, each member's UUID, the one that node tells as wsrep_gcomm_uuid,
// with its name; a user with every privilege on a database but none on mysql gets 1142.
void TestGaleraCluster::membersByAddressAndUuid() {
    QFETCH(Addresses, addresses);
    GaleraCluster& cluster = addresses == Addresses::Named ? m_cluster : m_autoCluster;
    QStringList expectedAddresses;
    QStringList expectedMembers;
    for (int n = 1; n <= GaleraCluster::NodeCount; ++n) {
        expectedAddresses << (addresses == Addresses::Named ? QStringLiteral("127.0.0.1:%1").arg(cluster.node(n).port)
                                                            : QStringLiteral("AUTO"));
        NodeConnection node(cluster.node(n), QStringLiteral("uuid"));
        const QString uuid = statusOf(node, QStringLiteral("wsrep_gcomm_uuid"));
        QCOMPARE(uuid.size(), 36);
        expectedMembers << QStringLiteral("%1 node%2 %3").arg(uuid).arg(n).arg(expectedAddresses.constLast());
    }
    expectedAddresses.sort();
    expectedMembers.sort();
    for (int n = 1; n <= GaleraCluster::NodeCount; ++n) {
        NodeConnection node(cluster.node(n), QStringLiteral("members"));
        QStringList listed = statusOf(node, QStringLiteral("wsrep_incoming_addresses")).split(u',');
        listed.sort();
        QCOMPARE(listed, expectedAddresses);
        QVERIFY2(node.exec(QStringLiteral("SELECT CONCAT_WS(' ', node_uuid, node_name, node_incoming_address) FROM "
                                          "mysql.wsrep_cluster_members ORDER BY 1")),
                 qPrintable(node.error()));
        QCOMPARE(node.values(), expectedMembers);
    }

    ErpTestDatabase db(cluster.node(1));
    QVERIFY2(db.isReady(), qPrintable(db.error()));
    const QString account = QStringLiteral("'quarvel_sem_membros'@'127.0.0.1'");
    QVERIFY2(db.run(QStringLiteral("DROP USER IF EXISTS %1;\nCREATE USER %1 IDENTIFIED BY 'senha';\nGRANT ALL "
                                   "PRIVILEGES ON %2.* TO %1;")
                        .arg(account, db.connection().database)),
             qPrintable(db.error()));
    ConnectionSettings plain = cluster.node(1);
    plain.user = QStringLiteral("quarvel_sem_membros");
    plain.password = QStringLiteral("senha");
    NodeConnection reader(plain, QStringLiteral("plain"));
    QVERIFY2(reader.isOpen(), qPrintable(reader.error()));
    QVERIFY(!statusOf(reader, QStringLiteral("wsrep_gcomm_uuid")).startsWith(u'('));
    QVERIFY(!reader.exec(QStringLiteral("SELECT node_uuid FROM mysql.wsrep_cluster_members")));
    QCOMPARE(reader.code(), QStringLiteral("1142"));
    QCOMPARE(reader.message(), QStringLiteral("SELECT command denied to user 'quarvel_sem_membros'@'127.0.0.1' for "
                                              "table `mysql`.`wsrep_cluster_members`"));
    db.run(QStringLiteral("DROP USER IF EXISTS %1;").arg(account));
}

void TestGaleraCluster::causalReadSeesOtherNodesCommit_data() {
    QTest::addColumn<int>("writer");
    QTest::addColumn<int>("reader");
    QTest::newRow("written on node 1, read on node 3") << 1 << 3;
    QTest::newRow("written on node 3, read on node 2") << 3 << 2;
}

void TestGaleraCluster::causalReadSeesOtherNodesCommit() {
    QFETCH(int, writer);
    QFETCH(int, reader);
    ErpTestDatabase db(m_cluster.node(writer));
    QVERIFY2(db.isReady(), qPrintable(db.error()));
    const QString table = db.connection().database + QStringLiteral(".marca");
    QVERIFY2(db.run(QStringLiteral("CREATE TABLE marca (id INT PRIMARY KEY, texto VARCHAR(20));")),
             qPrintable(db.error()));

    NodeConnection other(m_cluster.node(reader), QStringLiteral("reader"));
    QVERIFY2(other.isOpen(), qPrintable(other.error()));
    QVERIFY2(other.exec(QStringLiteral("SET SESSION wsrep_sync_wait = 1")), qPrintable(other.error()));
    // Each round commits a new value on the writer and reads it at once on the other node:
    // without the causal read, a round could see the value before.
    for (int round = 1; round <= 20; ++round) {
        const QString value = QStringLiteral("valor %1").arg(round);
        QVERIFY2(db.run(QStringLiteral("REPLACE INTO marca VALUES (1, '%1');").arg(value)), qPrintable(db.error()));
        QVERIFY2(other.exec(QStringLiteral("SELECT texto FROM %1 WHERE id = 1").arg(table)), qPrintable(other.error()));
        QCOMPARE(other.values(), QStringList{value});
    }
}

void TestGaleraCluster::namedLockGuardsOnlyItsNode_data() {
    QTest::addColumn<int>("holder");
    QTest::addColumn<int>("other");
    QTest::newRow("held on node 1, taken on node 3") << 1 << 3;
    QTest::newRow("held on node 2, taken on node 1") << 2 << 1;
}

// Some releases refuse GET_LOCK on a cluster node (1235); others (MariaDB 10.11.19 here) grant
// it, but as a lock of that node alone. Either way it cannot keep two runs on two nodes apart.
void TestGaleraCluster::namedLockGuardsOnlyItsNode() {
    QFETCH(int, holder);
    QFETCH(int, other);
    const QString take = QStringLiteral("SELECT GET_LOCK('quarvel_%1', 0)").arg(QTest::currentDataTag());
    NodeConnection first(m_cluster.node(holder), QStringLiteral("lock"));
    NodeConnection sameNode(m_cluster.node(holder), QStringLiteral("lock"));
    NodeConnection otherNode(m_cluster.node(other), QStringLiteral("lock"));
    QVERIFY2(first.isOpen() && sameNode.isOpen() && otherNode.isOpen(),
             qPrintable(first.error() + sameNode.error() + otherNode.error()));
    if (!first.exec(take)) {
        QCOMPARE(first.code(), QStringLiteral("1235"));
        QCOMPARE(first.message(), GetLockMessage);
        return;
    }
    QCOMPARE(first.values(), QStringList{QStringLiteral("1")});
    // Another session of the same node is kept out...
    QVERIFY2(sameNode.exec(take), qPrintable(sameNode.error()));
    QCOMPARE(sameNode.values(), QStringList{QStringLiteral("0")});
    // ...but one on another node is not.
    QVERIFY2(otherNode.exec(take), qPrintable(otherNode.error()));
    QCOMPARE(otherNode.values(), QStringList{QStringLiteral("1")});
}

void TestGaleraCluster::sameRowOnTwoNodesFailsSecondCommit_data() {
    QTest::addColumn<QString>("firstWrite");
    QTest::addColumn<QString>("secondWrite");
    QTest::addColumn<int>("id");
    // A new key, as a run's insert where no earlier record exists; an existing row, as a
    // run's removal of an open record the ERP closes meanwhile.
    QTest::newRow("insert of one key") << QStringLiteral("INSERT INTO %1 VALUES (7, 'primeira')")
                                       << QStringLiteral("INSERT INTO %1 VALUES (7, 'segunda')") << 7;
    QTest::newRow("update of one row") << QStringLiteral("UPDATE %1 SET texto = 'primeira' WHERE id = 1")
                                       << QStringLiteral("UPDATE %1 SET texto = 'segunda' WHERE id = 1") << 1;
}

void TestGaleraCluster::sameRowOnTwoNodesFailsSecondCommit() {
    QFETCH(QString, firstWrite);
    QFETCH(QString, secondWrite);
    QFETCH(int, id);
    ErpTestDatabase db(m_cluster.node(1));
    QVERIFY2(db.isReady(), qPrintable(db.error()));
    QVERIFY2(db.run(QStringLiteral("CREATE TABLE marca (id INT PRIMARY KEY, texto VARCHAR(20));\n"
                                   "INSERT INTO marca VALUES (1, 'antes');")),
             qPrintable(db.error()));
    const QString table = db.connection().database + QStringLiteral(".marca");

    NodeConnection first(m_cluster.node(1), QStringLiteral("first"));
    NodeConnection second(m_cluster.node(3), QStringLiteral("second"));
    QVERIFY2(first.isOpen(), qPrintable(first.error()));
    QVERIFY2(second.isOpen(), qPrintable(second.error()));
    // Node 3 must have the table before its transaction starts.
    QVERIFY2(second.exec(QStringLiteral("SET SESSION wsrep_sync_wait = 1")), qPrintable(second.error()));
    QVERIFY2(second.exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)), qPrintable(second.error()));

    // Both write before either commits: locks are not replicated, so neither waits.
    QVERIFY2(first.exec(QStringLiteral("BEGIN")), qPrintable(first.error()));
    QVERIFY2(first.exec(firstWrite.arg(table)), qPrintable(first.error()));
    QVERIFY2(second.exec(QStringLiteral("BEGIN")), qPrintable(second.error()));
    QVERIFY2(second.exec(secondWrite.arg(table)), qPrintable(second.error()));
    QVERIFY2(first.exec(QStringLiteral("COMMIT")), qPrintable(first.error()));
    QVERIFY(!second.exec(QStringLiteral("COMMIT")));
    QCOMPARE(second.code(), QStringLiteral("1213"));
    QCOMPARE(second.message(), DeadlockMessage);

    // Every node holds the first one's row.
    for (int n = 1; n <= GaleraCluster::NodeCount; ++n) {
        NodeConnection reader(m_cluster.node(n), QStringLiteral("check"));
        QVERIFY2(reader.isOpen(), qPrintable(reader.error()));
        QVERIFY2(reader.exec(QStringLiteral("SET SESSION wsrep_sync_wait = 1")), qPrintable(reader.error()));
        QVERIFY2(reader.exec(QStringLiteral("SELECT texto FROM %1 WHERE id = %2").arg(table).arg(id)),
                 qPrintable(reader.error()));
        QCOMPARE(reader.values(), QStringList{QStringLiteral("primeira")});
    }
}

void TestGaleraCluster::nodeWithoutQuorumRefusesQueries() {
    ErpTestDatabase db(m_cluster.node(1));
    QVERIFY2(db.isReady(), qPrintable(db.error()));
    QVERIFY2(db.run(QStringLiteral("CREATE TABLE marca (id INT PRIMARY KEY, texto VARCHAR(20));\n"
                                   "INSERT INTO marca VALUES (1, 'antes');")),
             qPrintable(db.error()));
    const QString table = db.connection().database + QStringLiteral(".marca");

    m_disturbed = true;
    QVERIFY2(m_cluster.isolateNode(2), qPrintable(m_cluster.error()));
    // A connection made after the loss is accepted; what it reads or writes is refused.
    NodeConnection lone(m_cluster.node(2), QStringLiteral("lone"));
    QVERIFY2(lone.isOpen(), qPrintable(lone.error()));
    const QStringList statements{QStringLiteral("SELECT texto FROM %1").arg(table),
                                 QStringLiteral("INSERT INTO %1 VALUES (2, 'depois')").arg(table)};
    for (const QString& statement : statements) {
        QVERIFY2(!lone.exec(statement), qPrintable(statement));
        QCOMPARE(lone.code(), QStringLiteral("1047"));
        QCOMPARE(lone.message(), NoQuorumMessage);
    }
    // The two others keep the quorum and go on writing.
    NodeConnection majority(m_cluster.node(3), QStringLiteral("majority"));
    QVERIFY2(majority.isOpen(), qPrintable(majority.error()));
    QVERIFY2(majority.exec(QStringLiteral("INSERT INTO %1 VALUES (3, 'maioria')").arg(table)),
             qPrintable(majority.error()));

    // Back in the cluster, the node has what was written without it.
    QVERIFY2(m_cluster.restore(), qPrintable(m_cluster.error()));
    m_disturbed = false;
    NodeConnection back(m_cluster.node(2), QStringLiteral("back"));
    QVERIFY2(back.isOpen(), qPrintable(back.error()));
    QVERIFY2(back.exec(QStringLiteral("SET SESSION wsrep_sync_wait = 1")), qPrintable(back.error()));
    QVERIFY2(back.exec(QStringLiteral("SELECT texto FROM %1 ORDER BY id").arg(table)), qPrintable(back.error()));
    QCOMPARE(back.values(), (QStringList{QStringLiteral("antes"), QStringLiteral("maioria")}));
}

void TestGaleraCluster::killedNodeRejoinsWithOthersData() {
    ErpTestDatabase db(m_cluster.node(1));
    QVERIFY2(db.isReady(), qPrintable(db.error()));
    QVERIFY2(db.run(QStringLiteral("CREATE TABLE marca (id INT PRIMARY KEY, texto VARCHAR(20));")),
             qPrintable(db.error()));
    const QString table = db.connection().database + QStringLiteral(".marca");

    NodeConnection before(m_cluster.node(3), QStringLiteral("before"));
    const QString uuidBefore = statusOf(before, QStringLiteral("wsrep_gcomm_uuid"));
    m_disturbed = true;
    QVERIFY2(m_cluster.killNode(3), qPrintable(m_cluster.error()));
    // A connection to the dead node is refused; the two others write on.
    NodeConnection dead(m_cluster.node(3), QStringLiteral("dead"));
    QVERIFY(!dead.isOpen());
    QVERIFY2(db.run(QStringLiteral("INSERT INTO marca VALUES (1, 'sem o nó 3');")), qPrintable(db.error()));

    QVERIFY2(m_cluster.startNode(3), qPrintable(m_cluster.error()));
    m_disturbed = false;
    NodeConnection back(m_cluster.node(3), QStringLiteral("back"));
    QVERIFY2(back.isOpen(), qPrintable(back.error()));
    QVERIFY2(back.exec(QStringLiteral("SET SESSION wsrep_sync_wait = 1")), qPrintable(back.error()));
    QVERIFY2(back.exec(QStringLiteral("SELECT texto FROM %1").arg(table)), qPrintable(back.error()));
    QCOMPARE(back.values(), QStringList{QStringLiteral("sem o nó 3")});
    // Back at its address as a new member: a UUID of its own, which the others list.
    const QString uuidAfter = statusOf(back, QStringLiteral("wsrep_gcomm_uuid"));
    QCOMPARE(uuidAfter.size(), 36);
    QVERIFY2(uuidAfter != uuidBefore, qPrintable(uuidAfter));
    NodeConnection other(m_cluster.node(1), QStringLiteral("other"));
    QVERIFY2(other.exec(QStringLiteral("SELECT COUNT(*) FROM mysql.wsrep_cluster_members WHERE node_uuid IN ('%1', "
                                       "'%2')")
                            .arg(uuidBefore, uuidAfter)),
             qPrintable(other.error()));
    QCOMPARE(other.values(), QStringList{QStringLiteral("1")});
}

QTEST_GUILESS_MAIN(TestGaleraCluster)
#include "tst_galeracluster.moc"
