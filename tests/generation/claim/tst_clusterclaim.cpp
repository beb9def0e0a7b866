// The claim's row on the fixture's two clusters, one whose nodes name their client address and
// one whose nodes leave it at AUTO: the row names its node as an earlier version reads it (the
// address, or nothing) and by its member's UUID beside; a run reading a row by hand, as an
// earlier version or this one left it, tells where the holder's node stands by its UUID where
// the user may read the cluster's members, by its address otherwise, and takes the row over
// only from a holder that has ended; a user without the grant is told the statement to run.
#include "ErpTestDatabase.h"
#include "GaleraCluster.h"
#include "NodeConnection.h"
#include "OwnConnection.h"

#include "claim/RunClaim.h"
#include "claim/TableClaim.h"

#include <QtTest>
#include <optional>

using Addresses = GaleraCluster::Addresses;
using NodeState = RunHolder::NodeState;
Q_DECLARE_METATYPE(GaleraCluster::Addresses)
Q_DECLARE_METATYPE(RunHolder::NodeState)

namespace {

const QString HolderToken = QStringLiteral("0123456789abcdef0123456789abcdef");
const QString OtherToken = QStringLiteral("fedcba9876543210fedcba9876543210");
// A member's UUID no node of the fixture has: a node that has stopped, or started again since.
const QString GoneUuid = QStringLiteral("00000000-0000-4000-8000-000000000001");
const QString GoneAddress = QStringLiteral("127.0.0.1:1");
const QString PlainUser = QStringLiteral("quarvel_sem_membros");

ConnectionSettings onNode(const GaleraCluster& cluster, int n, const ErpTestDatabase& db) {
    ConnectionSettings node = cluster.node(n);
    node.database = db.connection().database;
    return node;
}

// What the node itself says, read as any user may: its member's UUID, or its name.
QString nodeValue(const GaleraCluster& cluster, int n, const QString& sql) {
    NodeConnection node(cluster.node(n), QStringLiteral("member"));
    if (!node.exec(sql) || node.values().size() != 1)
        return QStringLiteral("(%1)").arg(node.error());
    return node.values().constFirst();
}

QString memberUuid(const GaleraCluster& cluster, int n) {
    return nodeValue(cluster, n,
                     QStringLiteral("select variable_value from information_schema.global_status where variable_name "
                                    "= 'wsrep_gcomm_uuid'"));
}

} // namespace

class TestClusterClaim : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void rowNamesItsNode_data();
    void rowNamesItsNode();
    void holderOfARowLeftBehind_data();
    void holderOfARowLeftBehind();

private:
    GaleraCluster& cluster(Addresses addresses) { return addresses == Addresses::Named ? m_named : m_auto; }

    GaleraCluster m_named{Addresses::Named};
    GaleraCluster m_auto{Addresses::Auto};
};

void TestClusterClaim::initTestCase() {
    QVERIFY2(m_named.isReady(), qPrintable(m_named.error()));
    QVERIFY2(m_auto.isReady(), qPrintable(m_auto.error()));
}

void TestClusterClaim::rowNamesItsNode_data() {
    QTest::addColumn<Addresses>("addresses");
    QTest::newRow("named addresses: the address, as an earlier version wrote it") << Addresses::Named;
    QTest::newRow("AUTO addresses: no address, as an earlier version wrote it") << Addresses::Auto;
}

// A claim taken on node 2 writes the node's address where the members list one (empty where
// they do not, as an earlier version writes it, which reads the column alone), its connection
// there, and in no_membro its token, the node's member UUID and name.
void TestClusterClaim::rowNamesItsNode() {
    QFETCH(Addresses, addresses);
    GaleraCluster& galera = cluster(addresses);
    ErpTestDatabase db(galera.node(1));
    QVERIFY2(db.isReady(), qPrintable(db.error()));
    OwnConnection run(onNode(galera, 2, db));
    QVERIFY2(run.isOpen(), qPrintable(run.error()));
    RunClaim claim(run.db(), RunIdentity{QStringLiteral("quarvel-gerar"), QStringLiteral("PC-01")});
    QCOMPARE(claim.mechanism(), RunClaim::Mechanism::ClaimTable);
    QVERIFY(claim.take().taken);

    const QString address =
        addresses == Addresses::Named ? QStringLiteral("127.0.0.1:%1").arg(galera.node(2).port) : QString();
    QVERIFY(db.run(QStringLiteral("set session wsrep_sync_wait = 1;")));
    const QStringList row = db.rows(QStringLiteral("select no_cluster, conexao, no_membro from quarvel_execucao"));
    QCOMPARE(row.size(), 1);
    const QStringList columns = row.constFirst().split(u'|');
    QCOMPARE(columns.value(0), address);
    QCOMPARE(columns.value(1).toLongLong(), run.id()); // the node's lock is this connection's
    const QString member = columns.value(2);
    QCOMPARE(member.section(u' ', 1), memberUuid(galera, 2) + QStringLiteral(" node2"));
    QCOMPARE(member.section(u' ', 0, 0),
             db.rows(QStringLiteral("select token from quarvel_execucao")).value(0)); // its own token

    claim.release();
    QCOMPARE(db.rows(QStringLiteral("select count(*) from quarvel_execucao")), QStringList{"0"});
}

void TestClusterClaim::holderOfARowLeftBehind_data() {
    QTest::addColumn<Addresses>("addresses");
    QTest::addColumn<bool>("membersGrant");   // the reader's user may read mysql.wsrep_cluster_members
    QTest::addColumn<QString>("noCluster");   // the row's address: "node2", "gone" or empty
    QTest::addColumn<QString>("noMembro");    // the row's member: "node2", "node3", "gone", "stale" or empty
    QTest::addColumn<NodeState>("nodeState"); // as the reader on node 3 finds it
    QTest::addColumn<bool>("taken");          // the reader takes the row over at once

    // Rows of an earlier version, which names the node by its address alone.
    QTest::newRow("named: an earlier version's row, its node a member: refused") << Addresses::Named << true << "node2"
                                                                                 << "" << NodeState::InCluster << false;
    QTest::newRow("named: an earlier version's row, its node gone: taken") << Addresses::Named << true << "gone"
                                                                           << "" << NodeState::NotInCluster << true;
    QTest::newRow("AUTO: an earlier version's row names no node: refused for the bound")
        << Addresses::Auto << true << ""
        << "" << NodeState::Unknown << false;
    // An earlier version that took a row over left no_membro as it was: not this holder's node.
    QTest::newRow("AUTO: a member left by another holder is not this one's: refused")
        << Addresses::Auto << true << ""
        << "stale" << NodeState::Unknown << false;
    // Rows of this version.
    QTest::newRow("named: its node a member: refused") << Addresses::Named << true << "node2"
                                                       << "node2" << NodeState::InCluster << false;
    QTest::newRow("named: its node restarted at the same address: taken") << Addresses::Named << true << "node2"
                                                                          << "gone" << NodeState::Restarted << true;
    QTest::newRow("AUTO: its node a member: refused") << Addresses::Auto << true << ""
                                                      << "node2" << NodeState::InCluster << false;
    QTest::newRow("AUTO: its node gone: taken") << Addresses::Auto << true << ""
                                                << "gone" << NodeState::NotInCluster << true;
    QTest::newRow("AUTO: the reader's own node, the holder's connection gone: taken")
        << Addresses::Auto << true << ""
        << "node3" << NodeState::HolderEnded << true;
    // A user that may not read the members.
    QTest::newRow("AUTO, no grant: its node gone, not known: refused for the bound, the grant told")
        << Addresses::Auto << false << ""
        << "gone" << NodeState::MembersUnreadable << false;
    QTest::newRow("AUTO, no grant: the reader's own node needs no members: taken")
        << Addresses::Auto << false << ""
        << "node3" << NodeState::HolderEnded << true;
    QTest::newRow("named, no grant: its node gone, by its address: taken") << Addresses::Named << false << "gone"
                                                                           << "gone" << NodeState::NotInCluster << true;
}

// The row is written by hand through node 1, renewed a moment ago, its holder's connection one
// that holds no lock; a claim on node 3 reads it as the set-up check does, then takes it or is
// refused.
void TestClusterClaim::holderOfARowLeftBehind() {
    QFETCH(Addresses, addresses);
    QFETCH(bool, membersGrant);
    QFETCH(QString, noCluster);
    QFETCH(QString, noMembro);
    QFETCH(NodeState, nodeState);
    QFETCH(bool, taken);
    GaleraCluster& galera = cluster(addresses);
    ErpTestDatabase db(galera.node(1));
    QVERIFY2(db.isReady(), qPrintable(db.error()));
    const QString address = noCluster == QLatin1String("node2")
                                ? QStringLiteral("127.0.0.1:%1").arg(galera.node(2).port)
                            : noCluster == QLatin1String("gone") ? GoneAddress
                                                                 : QString();
    QString member;
    if (noMembro == QLatin1String("node2") || noMembro == QLatin1String("node3"))
        member = HolderToken + u' ' + memberUuid(galera, noMembro.right(1).toInt()) + u' ' + noMembro;
    else if (noMembro == QLatin1String("gone"))
        member = HolderToken + u' ' + GoneUuid + QStringLiteral(" node9");
    else if (noMembro == QLatin1String("stale"))
        member = OtherToken + u' ' + GoneUuid + QStringLiteral(" node9");
    QVERIFY2(db.run(TableClaim::createStatement() + QStringLiteral(";\n") +
                    QStringLiteral("insert into quarvel_execucao values (1, '%1', 'PC-01', 'quarvel-gerar', now(), "
                                   "now(), '%2', 999999, '%3');")
                        .arg(HolderToken, address, member)),
             qPrintable(db.error()));

    ConnectionSettings reader = onNode(galera, 3, db);
    if (!membersGrant) {
        const QString account = QStringLiteral("'%1'@'127.0.0.1'").arg(PlainUser);
        QVERIFY2(db.run(QStringLiteral("drop user if exists %1;\ncreate user %1 identified by 'senha';\ngrant all "
                                       "privileges on %2.* to %1;")
                            .arg(account, reader.database)),
                 qPrintable(db.error()));
        reader.user = PlainUser;
        reader.password = QStringLiteral("senha");
    }
    OwnConnection run(reader);
    QVERIFY2(run.isOpen(), qPrintable(run.error()));
    // As a run's session reads: after what the cluster committed before.
    QCOMPARE(run.value(QStringLiteral("set session wsrep_sync_wait = 1")), QString());
    QCOMPARE(run.value(QStringLiteral("select count(*) from quarvel_execucao")), QStringLiteral("1"));

    RunClaim check(run.db(), RunIdentity{QStringLiteral("quarvel-gerar"), QStringLiteral("PC-03")});
    const std::optional<RunHolder> now = check.currentHolder();
    QVERIFY(now);
    QCOMPARE(now->nodeState, nodeState);
    if (nodeState == NodeState::MembersUnreadable)
        QVERIFY2(now->claimDetails().contains(
                     QStringLiteral("o administrador do banco executa: GRANT SELECT ON mysql.wsrep_cluster_members TO "
                                    "'%1'@'127.0.0.1'; Se tiver certeza")
                         .arg(PlainUser)),
                 qPrintable(now->claimDetails()));
    if (noMembro == QLatin1String("node2"))
        QCOMPARE(now->nodeLabel(),
                 address.isEmpty() ? QStringLiteral("node2 (%1)").arg(memberUuid(galera, 2)) : address);

    RunClaim claim(run.db(), RunIdentity{QStringLiteral("quarvel-gerar"), QStringLiteral("PC-03")});
    const RunClaim::Outcome outcome = claim.take();
    QCOMPARE(outcome.taken, taken);
    if (!taken) {
        QCOMPARE(outcome.holder.computer, QStringLiteral("PC-01"));
        QCOMPARE(outcome.holder.nodeState, nodeState);
    } else {
        // The whole row is the taker's: a run after it must not find the ended holder's node there.
        QVERIFY(db.run(QStringLiteral("set session wsrep_sync_wait = 1;")));
        const QString ownAddress =
            addresses == Addresses::Named ? QStringLiteral("127.0.0.1:%1").arg(galera.node(3).port) : QString();
        QCOMPARE(db.rows(QStringLiteral("select computador, no_cluster, substring_index(no_membro, ' ', -2), "
                                        "left(no_membro, 32) = token, token <> '%1', conexao <> 999999 from "
                                        "quarvel_execucao")
                             .arg(HolderToken)),
                 QStringList{QStringLiteral("PC-03|%1|%2 node3|1|1|1").arg(ownAddress, memberUuid(galera, 3))});
        claim.release();
    }
    if (!membersGrant)
        db.run(QStringLiteral("drop user if exists '%1'@'127.0.0.1';").arg(PlainUser));
}

QTEST_GUILESS_MAIN(TestClusterClaim)
#include "tst_clusterclaim.moc"
