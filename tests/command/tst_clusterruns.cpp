// quarvel-gerar on the fixture's three-node Galera cluster, as a process: a run on any node
// leaves the records a plain server gets and --check reports the node; two runs started
// together on two nodes leave one run's table, one of them refused; a run whose node is
// killed, restarted or loses its quorum ends with exit 5 and the cluster's words, and a rerun
// is let in at once and leaves the clean table, while a live holder keeps the database: on a
// cluster whose nodes name their client address and on one whose nodes leave it at AUTO, as
// most are set up; a user that may not read the cluster's members keeps the bound, is told so
// and, once granted what --check prints, is let in at once; a node without quorum says what it
// means, in the run and in --check; a transaction that keeps failing certification ends the
// run in the cluster's words.
#include "ErpTestDatabase.h"
#include "GaleraCluster.h"
#include "GerarProcess.h"
#include "NodeConnection.h"
#include "RaceNetwork.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <utility>

using Addresses = GaleraCluster::Addresses;
Q_DECLARE_METATYPE(GaleraCluster::Addresses)

namespace {

const QString NoQuorumLead = QStringLiteral(
    "Este servidor é um nó de um cluster que perdeu o contato com os demais (ficou sem quórum) e por isso não aceita "
    "consultas nem gravações: conecte-se a outro nó do cluster. Mensagem do servidor: ");
const QString NoQuorum = NoQuorumLead + QStringLiteral("WSREP has not yet prepared node for application use");

// The test's database as reached through node `n`.
ConnectionSettings onNode(const GaleraCluster& cluster, int n, const ErpTestDatabase& db) {
    ConnectionSettings node = cluster.node(n);
    node.database = db.connection().database;
    return node;
}

// Waits until every node has applied what was written so far through node 1: the database
// made there, its tables and rows. A node applies the others' writes a moment later, and a
// run that connects there first would find no database. False with the reason in `error`.
bool caughtUp(const GaleraCluster& cluster, const ErpTestDatabase& db, QString& error) {
    for (int n = 1; n <= GaleraCluster::NodeCount; ++n) {
        NodeConnection node(cluster.node(n), QStringLiteral("catchup%1").arg(n));
        if (!node.exec(QStringLiteral("set session wsrep_sync_wait = 15")) ||
            !node.exec(QStringLiteral("select count(*) from %1.pedido").arg(db.connection().database))) {
            error = node.error();
            return false;
        }
    }
    return true;
}

// The records, read after every commit of the cluster has reached the admin's node.
QStringList commissionsSeenByAll(ErpTestDatabase& db) {
    if (!db.run(QStringLiteral("set session wsrep_sync_wait = 1;")))
        return {db.error()};
    return db.commissions();
}

const QString NodeGone = QStringLiteral(
    "A conexão com o nó do cluster acabou: o nó parou, saiu do cluster ou ficou fora de alcance. Conecte-se a "
    "outro nó do cluster e gere de novo; a posse do banco que esta geração tinha passa à próxima geração assim "
    "que o nó deixa o cluster. Mensagem do servidor: ");

// A database user of the test's own with every privilege on the test's database and none on
// the server's own tables (mysql.*), as an ERP's user usually is: it may not read the cluster's
// members. Its password is lower case, as the program asks.
const QString PlainUser = QStringLiteral("quarvel_simples");
const QString PlainPassword = QStringLiteral("senha");

bool createPlainUser(const GaleraCluster& cluster, const ErpTestDatabase& db, QString& error) {
    NodeConnection admin(cluster.node(1), QStringLiteral("users"));
    const QString account = QStringLiteral("'%1'@'127.0.0.1'").arg(PlainUser);
    for (const QString& statement :
         {QStringLiteral("drop user if exists %1").arg(account),
          QStringLiteral("create user %1 identified by '%2'").arg(account, PlainPassword),
          QStringLiteral("grant all privileges on %1.* to %2").arg(db.connection().database, account)}) {
        if (!admin.exec(statement)) {
            error = admin.error();
            return false;
        }
    }
    return true;
}

ConnectionSettings asPlainUser(ConnectionSettings node) {
    node.user = PlainUser;
    node.password = PlainPassword;
    return node;
}

} // namespace

class TestClusterRuns : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void sameRecordsAsAPlainServer_data();
    void sameRecordsAsAPlainServer();
    void twoRunsOnTwoNodes_data();
    void twoRunsOnTwoNodes();
    void runAfterTheHolder_data();
    void runAfterTheHolder();
    void killedHolderWithoutTheMembersGrant();
    void nodeWithoutQuorum();
    void certificationFailurePastTheRetries();

private:
    GaleraCluster& cluster(Addresses addresses) { return addresses == Addresses::Named ? m_cluster : m_autoCluster; }
    // Starts quarvel-gerar on `holderIni` over `db`, whose inserts are slowed down, and returns
    // once it has written a few records; false when it ended before.
    bool startSlowHolder(ErpTestDatabase& db, QProcess& holder, const QString& holderIni, const QString& password);

    GaleraCluster m_cluster{Addresses::Named};
    GaleraCluster m_autoCluster{Addresses::Auto};
    GaleraCluster* m_disturbed = nullptr; // a test broke this cluster: cleanup() mends it
    QStringList m_oneRun;                 // comissao_clie after one run alone on a plain server
};

void TestClusterRuns::initTestCase() {
    QVERIFY2(m_cluster.isReady(), qPrintable(m_cluster.error()));
    QVERIFY2(m_autoCluster.isReady(), qPrintable(m_autoCluster.error()));
    ErpTestDatabase plain;
    QVERIFY2(plain.isReady() && plain.run(raceNetwork()), qPrintable(plain.error()));
    QTemporaryDir dir;
    const CommandResult alone = runGerar({QStringLiteral("--ini"), writeSettings(dir.path(), plain.connection())});
    QVERIFY2(alone.status == 0, qPrintable(alone.err));
    m_oneRun = plain.commissions();
    QVERIFY(m_oneRun.size() > 1000);
}

void TestClusterRuns::cleanup() {
    if (!m_disturbed)
        return;
    GaleraCluster* disturbed = std::exchange(m_disturbed, nullptr);
    QVERIFY2(disturbed->restore(), qPrintable(disturbed->error()));
}

void TestClusterRuns::sameRecordsAsAPlainServer_data() {
    QTest::addColumn<Addresses>("addresses");
    QTest::addColumn<int>("node");
    for (int n = 1; n <= GaleraCluster::NodeCount; ++n)
        QTest::addRow("named addresses: run on node %d", n) << Addresses::Named << n;
    QTest::addRow("AUTO addresses: run on node 2") << Addresses::Auto << 2;
}

void TestClusterRuns::sameRecordsAsAPlainServer() {
    QFETCH(Addresses, addresses);
    QFETCH(int, node);
    GaleraCluster& galera = cluster(addresses);
    ErpTestDatabase db(galera.node(1));
    QVERIFY2(db.isReady() && db.run(raceNetwork()), qPrintable(db.error()));
    QString error;
    QVERIFY2(caughtUp(galera, db, error), qPrintable(error));
    QTemporaryDir dir;
    const QString ini = writeSettings(dir.path(), onNode(galera, node, db));

    const CommandResult run = runGerar({QStringLiteral("--ini"), ini});
    QVERIFY2(run.status == 0, qPrintable(run.err));
    QCOMPARE(commissionsSeenByAll(db), m_oneRun);
    // The claim's row was created on first need and let go at the end.
    QCOMPARE(db.rows(QStringLiteral("select count(*) from quarvel_execucao")), QStringList{QStringLiteral("0")});

    QProcess check;
    startGerar(check, {QStringLiteral("--ini"), ini, QStringLiteral("--check")});
    const CommandResult checked = finishGerar(check);
    const QStringList lines = checked.out.split(u'\n');
    QVERIFY2(checked.status == 0, qPrintable(lines.join(u'\n')));
    for (const QString& line :
         {QStringLiteral("info: o servidor é um nó de um cluster Galera de 3 nós: estado Synced, componente Primary"),
          QStringLiteral("ok: a sessão da geração pede leituras causais (wsrep_sync_wait = 1): vê o que os outros nós "
                         "gravaram antes"),
          QStringLiteral("info: Nenhuma geração de comissões está gravando neste banco agora."),
          QStringLiteral("ok: o usuário lê os membros do cluster (mysql.wsrep_cluster_members, 3 nós): quando o nó de "
                         "uma geração sai do cluster ou é reiniciado, a próxima geração toma o banco de imediato")})
        QVERIFY2(lines.contains(line), qPrintable(line + QStringLiteral("\n--- printed:\n") + lines.join(u'\n')));
    // How the claim names the node: by its member's UUID, and by its address where the members list one.
    NodeConnection member(galera.node(node), QStringLiteral("member"));
    QVERIFY2(member.exec(QStringLiteral("select variable_value from information_schema.global_status where "
                                        "variable_name = 'wsrep_gcomm_uuid'")),
             qPrintable(member.error()));
    const QString address = addresses == Addresses::Named
                                ? QStringLiteral("ok: os membros do cluster trazem o endereço deste nó, 127.0.0.1:%1 "
                                                 "(wsrep_incoming_addresses = ")
                                      .arg(galera.node(node).port)
                                : QStringLiteral("info: os membros do cluster não trazem endereços "
                                                 "(wsrep_incoming_addresses = AUTO,AUTO,AUTO: "
                                                 "wsrep_node_incoming_address no padrão, AUTO): a posse do banco "
                                                 "conhece os nós pelo UUID");
    for (const QString& start :
         {QStringLiteral("ok: a posse do banco nomeia este nó pelo UUID que o cluster lhe deu ao iniciar "
                         "(wsrep_gcomm_uuid = %1, nó node%2)")
              .arg(member.values().value(0))
              .arg(node),
          address})
        QVERIFY2(std::any_of(lines.begin(), lines.end(), [&](const QString& line) { return line.startsWith(start); }),
                 qPrintable(start + QStringLiteral("\n--- printed:\n") + lines.join(u'\n')));
}

void TestClusterRuns::twoRunsOnTwoNodes_data() {
    QTest::addColumn<int>("trial");
    for (int trial = 1; trial <= 4; ++trial)
        QTest::addRow("nodes 1 and 3, trial %d", trial) << trial;
}

// Both start at the same moment, one on node 1 and one on node 3. Each node holds the
// order statement back (the test locks pedido there; a table lock stays on its node), so
// that the winner cannot be done before the loser has asked.
void TestClusterRuns::twoRunsOnTwoNodes() {
    ErpTestDatabase db(m_cluster.node(1));
    QVERIFY2(db.isReady() && db.run(raceNetwork()), qPrintable(db.error()));
    QString error;
    QVERIFY2(caughtUp(m_cluster, db, error), qPrintable(error));
    QTemporaryDir dir1;
    QTemporaryDir dir3;
    const QString ini1 = writeSettings(dir1.path(), onNode(m_cluster, 1, db));
    const QString ini3 = writeSettings(dir3.path(), onNode(m_cluster, 3, db));
    const QString lockPedido = QStringLiteral("lock tables %1.pedido write").arg(db.connection().database);
    NodeConnection lock1(m_cluster.node(1), QStringLiteral("lock1"));
    NodeConnection lock3(m_cluster.node(3), QStringLiteral("lock3"));
    QVERIFY2(lock1.exec(lockPedido), qPrintable(lock1.error()));
    QVERIFY2(lock3.exec(lockPedido), qPrintable(lock3.error()));

    QProcess first;
    QProcess third;
    startGerar(first, {QStringLiteral("--ini"), ini1});
    startGerar(third, {QStringLiteral("--ini"), ini3});
    const bool oneEnded = QTest::qWaitFor(
        [&] { return first.state() == QProcess::NotRunning || third.state() == QProcess::NotRunning; }, 120000);
    NodeConnection reader(onNode(m_cluster, 2, db), QStringLiteral("reader"));
    QVERIFY2(reader.exec(QStringLiteral("set session wsrep_sync_wait = 1")), qPrintable(reader.error()));
    QVERIFY2(reader.exec(QStringLiteral("select count(*) from %1.comissao_clie").arg(db.connection().database)),
             qPrintable(reader.error()));
    const QStringList writtenWhileHeld = reader.values();
    QVERIFY2(lock1.exec(QStringLiteral("unlock tables")), qPrintable(lock1.error()));
    QVERIFY2(lock3.exec(QStringLiteral("unlock tables")), qPrintable(lock3.error()));
    QList<CommandResult> runs = {finishGerar(first), finishGerar(third)};
    QVERIFY(oneEnded);

    std::sort(runs.begin(), runs.end(),
              [](const CommandResult& a, const CommandResult& b) { return a.status < b.status; });
    QVERIFY2(runs[0].status == 0, qPrintable(runs[0].err));
    QVERIFY2(runs[1].status == 7, qPrintable(runs[1].err));
    const QRegularExpression refusal(
        QStringLiteral("^Outra geração de comissões está gravando neste banco desde \\d\\d/\\d\\d/\\d{4} "
                       "\\d\\d:\\d\\d:\\d\\d, no computador %1 \\(quarvel-gerar\\)\\. Esta geração não gravou nada: "
                       "tente de novo quando aquela terminar\\. A posse do banco foi renovada pela última vez em ")
            .arg(QRegularExpression::escape(QSysInfo::machineHostName())),
        QRegularExpression::MultilineOption);
    QVERIFY2(refusal.match(runs[1].err).hasMatch(), qPrintable(runs[1].err));
    QCOMPARE(writtenWhileHeld, QStringList{QStringLiteral("0")}); // the refused run wrote nothing
    QCOMPARE(duplicateRecords(db), QStringList());
    QCOMPARE(commissionsSeenByAll(db), m_oneRun);
}

void TestClusterRuns::runAfterTheHolder_data() {
    QTest::addColumn<Addresses>("addresses"); // the cluster's shape
    QTest::addColumn<QString>("disturbance"); // what happens to the holder's node mid-run
    QTest::addColumn<int>("rerunNode");
    QTest::addColumn<int>("holderStatus");
    QTest::addColumn<QString>("holderSays"); // in the holder's "A geração parou: …" line
    QTest::addColumn<int>("rerunStatus");
    for (const auto& [shape, addresses] :
         {std::pair{"named addresses", Addresses::Named}, std::pair{"AUTO addresses", Addresses::Auto}}) {
        QTest::addRow("%s: node killed mid-run: the rerun on another node is accepted at once", shape)
            << addresses << "kill" << 3 << 5 << NodeGone << 0;
        QTest::addRow("%s: node restarted after the kill: the rerun on another node is accepted at once", shape)
            << addresses << "kill, restart" << 3 << 5 << NodeGone << 0;
        QTest::addRow("%s: quorum lost mid-run: the message, and a rerun on another node is accepted at once", shape)
            << addresses << "isolate" << 3 << 5 << NoQuorumLead << 0;
        QTest::addRow("%s: quorum back: the next run on the holder's node is accepted at once", shape)
            << addresses << "isolate, restore" << 2 << 5 << NoQuorumLead << 0;
        QTest::addRow("%s: a live holder on a live node: still refused", shape)
            << addresses << "none" << 3 << 0 << QString() << 7;
    }
}

bool TestClusterRuns::startSlowHolder(ErpTestDatabase& db, QProcess& holder, const QString& holderIni,
                                      const QString& password) {
    startGerar(holder, {QStringLiteral("--ini"), holderIni}, password);
    const bool writing = QTest::qWaitFor(
        [&] {
            return db.rows(QStringLiteral("select count(*) from comissao_clie")).value(0).toInt() >= 5 ||
                   holder.state() == QProcess::NotRunning;
        },
        120000);
    return writing && holder.state() == QProcess::Running;
}

// A run on node 2 writes slowly (each insert slowed down by a trigger); once it has written a
// few records its node is killed (and maybe started again, a new member at the same address)
// or cut off, or nothing happens to it, and a run starts on another node or, the cluster
// mended, on node 2 again. A holder that has ended, its node gone from the cluster or its
// connection to the node gone, lets the rerun in at once, and the rerun leaves the table a run
// alone leaves; a live holder on a live node keeps the database, and the refusal says since
// when and until when it holds it, its node, and how to free it. The same on a cluster whose
// members list no address (AUTO): the claim names its node by its member's UUID there.
void TestClusterRuns::runAfterTheHolder() {
    QFETCH(Addresses, addresses);
    QFETCH(QString, disturbance);
    QFETCH(int, rerunNode);
    QFETCH(int, holderStatus);
    QFETCH(QString, holderSays);
    QFETCH(int, rerunStatus);
    GaleraCluster& galera = cluster(addresses);
    ErpTestDatabase db(galera.node(1));
    QVERIFY2(db.isReady() && db.run(raceNetwork()), qPrintable(db.error()));
    QVERIFY2(db.run(QStringLiteral("create trigger devagar before insert on comissao_clie for each row set @espera = "
                                   "sleep(0.02);")),
             qPrintable(db.error()));
    QString error;
    QVERIFY2(caughtUp(galera, db, error), qPrintable(error));
    QTemporaryDir holderDir;
    QTemporaryDir rerunDir;
    const QString holderIni = writeSettings(holderDir.path(), onNode(galera, 2, db));
    const QString rerunIni = writeSettings(rerunDir.path(), onNode(galera, rerunNode, db));

    QProcess holder;
    QVERIFY(startSlowHolder(db, holder, holderIni, QString()));

    if (disturbance == QLatin1String("none")) {
        const CommandResult refused = runGerar({QStringLiteral("--ini"), rerunIni});
        QCOMPARE(refused.status, rerunStatus);
        // The node as the claim names it: its client address where the members list one, else
        // its name and its member's UUID, as the node itself tells them.
        QString node = QStringLiteral("127\\.0\\.0\\.1:%1").arg(galera.node(2).port);
        if (addresses == Addresses::Auto) {
            NodeConnection second(galera.node(2), QStringLiteral("member"));
            QVERIFY2(second.exec(QStringLiteral("select concat(@@wsrep_node_name, ' (', variable_value, ')') from "
                                                "information_schema.global_status where variable_name = "
                                                "'wsrep_gcomm_uuid'")),
                     qPrintable(second.error()));
            QCOMPARE(second.values().size(), 1);
            node = QRegularExpression::escape(second.values().constFirst());
        }
        const QRegularExpression refusal(
            QStringLiteral(
                "^Outra geração de comissões está gravando neste banco desde (%1), no computador %2 "
                "\\(quarvel-gerar\\)\\. Esta geração não gravou nada: tente de novo quando aquela terminar\\. "
                "A posse do banco foi renovada pela última vez em (%1) e vale até (%1), se não for renovada "
                "antes; a geração que a tem grava pelo nó %3, que está no cluster agora\\. Se "
                "tiver certeza de que aquela geração não está mais rodando, libere o banco agora executando, "
                "em qualquer nó do cluster: DELETE FROM quarvel_execucao;$")
                .arg(QStringLiteral("\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d"),
                     QRegularExpression::escape(QSysInfo::machineHostName()), node),
            QRegularExpression::MultilineOption);
        const QRegularExpressionMatch match = refusal.match(refused.err);
        QVERIFY2(match.hasMatch(), qPrintable(refused.err));
        const auto time = [&](int n) {
            return QDateTime::fromString(match.captured(n), QStringLiteral("dd/MM/yyyy HH:mm:ss"));
        };
        QVERIFY(time(1) <= time(2));
        QCOMPARE(time(2).secsTo(time(3)), 300); // the bound after the last renewal
        // --check on a third node tells the same.
        QProcess check;
        startGerar(check, {QStringLiteral("--ini"), writeSettings(rerunDir.path(), onNode(galera, 1, db)),
                           QStringLiteral("--check")});
        const CommandResult checked = finishGerar(check);
        const QStringList checkLines = checked.out.split(u'\n');
        QVERIFY2(std::any_of(checkLines.begin(), checkLines.end(),
                             [&](const QString& line) {
                                 return line.startsWith(QStringLiteral("info: Uma geração de comissões está gravando "
                                                                       "neste banco agora desde ")) &&
                                        line.contains(QStringLiteral("que está no cluster agora")) &&
                                        line.endsWith(QStringLiteral("DELETE FROM quarvel_execucao;"));
                             }),
                 qPrintable(checked.out));
        const CommandResult held = finishGerar(holder);
        QVERIFY2(held.status == holderStatus, qPrintable(held.err));
        QVERIFY(commissionsSeenByAll(db) == m_oneRun);
        return;
    }

    m_disturbed = &galera;
    if (disturbance.startsWith(QLatin1String("kill")))
        QVERIFY2(galera.killNode(2), qPrintable(galera.error()));
    else
        QVERIFY2(galera.isolateNode(2), qPrintable(galera.error()));
    const CommandResult ended = finishGerar(holder);
    QVERIFY2(ended.status == holderStatus, qPrintable(ended.err));
    const QStringList lines = ended.err.split(u'\n');
    QVERIFY2(std::any_of(lines.begin(), lines.end(),
                         [&](const QString& line) {
                             return line.startsWith(QStringLiteral("A geração parou: ")) && line.contains(holderSays);
                         }),
             qPrintable(ended.err));
    // The log says it as the run does.
    QVERIFY2(readRunLog(holderDir.path()).contains(holderSays), qPrintable(readRunLog(holderDir.path())));
    if (disturbance.endsWith(QLatin1String("restart"))) {
        // Back at its address, as a new member of the cluster: the holder's node is gone all the same.
        QVERIFY2(galera.startNode(2), qPrintable(galera.error()));
        m_disturbed = nullptr;
        QVERIFY2(caughtUp(galera, db, error), qPrintable(error));
    } else if (disturbance.endsWith(QLatin1String("restore"))) {
        QVERIFY2(galera.restore(), qPrintable(galera.error()));
        m_disturbed = nullptr;
        QVERIFY2(caughtUp(galera, db, error), qPrintable(error));
    }
    QVERIFY(commissionsSeenByAll(db).size() < m_oneRun.size());

    // The rerun's causal reads see the trigger gone.
    QVERIFY2(db.run(QStringLiteral("drop trigger devagar;")), qPrintable(db.error()));
    // At once: the claim's row is still there, renewed moments ago, and no one freed it.
    QCOMPARE(db.rows(QStringLiteral("select count(*) from quarvel_execucao where renovacao >= now() - interval 290 "
                                    "second")),
             QStringList{QStringLiteral("1")});
    const CommandResult rerun = runGerar({QStringLiteral("--ini"), rerunIni});
    QVERIFY2(rerun.status == rerunStatus, qPrintable(rerun.err));
    QCOMPARE(duplicateRecords(db), QStringList());
    QCOMPARE(commissionsSeenByAll(db), m_oneRun);
    QCOMPARE(db.rows(QStringLiteral("select count(*) from quarvel_execucao")), QStringList{QStringLiteral("0")});
}

// On the cluster of AUTO addresses, a user that may not read mysql.wsrep_cluster_members cannot
// tell whether the holder's node is still a member: after node 2 is killed under its run, a
// rerun on node 3 is refused, told that the claim holds for its bound and what to grant;
// --check prints that grant for this very user; once the administrator has run it, the rerun
// is let in at once and leaves the clean table.
void TestClusterRuns::killedHolderWithoutTheMembersGrant() {
    ErpTestDatabase db(m_autoCluster.node(1));
    QVERIFY2(db.isReady() && db.run(raceNetwork()), qPrintable(db.error()));
    QVERIFY2(db.run(QStringLiteral("create trigger devagar before insert on comissao_clie for each row set @espera = "
                                   "sleep(0.02);")),
             qPrintable(db.error()));
    QString error;
    QVERIFY2(createPlainUser(m_autoCluster, db, error), qPrintable(error));
    QVERIFY2(caughtUp(m_autoCluster, db, error), qPrintable(error));
    QTemporaryDir holderDir;
    QTemporaryDir rerunDir;
    const QString holderIni = writeSettings(holderDir.path(), asPlainUser(onNode(m_autoCluster, 2, db)));
    const QString rerunIni = writeSettings(rerunDir.path(), asPlainUser(onNode(m_autoCluster, 3, db)));
    const QString grant =
        QStringLiteral("GRANT SELECT ON mysql.wsrep_cluster_members TO '%1'@'127.0.0.1';").arg(PlainUser);

    QProcess holder;
    QVERIFY(startSlowHolder(db, holder, holderIni, QString()));
    m_disturbed = &m_autoCluster;
    QVERIFY2(m_autoCluster.killNode(2), qPrintable(m_autoCluster.error()));
    const CommandResult ended = finishGerar(holder);
    QVERIFY2(ended.status == 5, qPrintable(ended.err));
    QVERIFY2(db.run(QStringLiteral("drop trigger devagar;")), qPrintable(db.error()));
    const QStringList leftByTheHolder = commissionsSeenByAll(db);
    QVERIFY(leftByTheHolder.size() < m_oneRun.size());

    const CommandResult refused = runGerar({QStringLiteral("--ini"), rerunIni});
    QVERIFY2(refused.status == 7, qPrintable(refused.err));
    const QRegularExpression refusal(
        QStringLiteral("^Outra geração de comissões está gravando neste banco desde .*, no computador %1 "
                       "\\(quarvel-gerar\\)\\. Esta geração não gravou nada: tente de novo quando aquela terminar\\. "
                       "A posse do banco foi renovada pela última vez em .* e vale até .*, se não for renovada "
                       "antes; a geração que a tem grava pelo nó node2 \\([0-9a-f-]{36}\\), mas o usuário desta "
                       "geração não pode ler os membros do cluster \\(mysql\\.wsrep_cluster_members\\), e por "
                       "isso não se sabe se esse nó ainda está no cluster: a posse só passa a outra geração "
                       "quando vencer o prazo\\. Para que passe assim que o nó sair do cluster, o administrador "
                       "do banco executa: %2 Se tiver certeza de que aquela geração não está mais rodando, libere "
                       "o banco agora executando, em qualquer nó do cluster: DELETE FROM quarvel_execucao;$")
            .arg(QRegularExpression::escape(QSysInfo::machineHostName()), QRegularExpression::escape(grant)),
        QRegularExpression::MultilineOption);
    QVERIFY2(refusal.match(refused.err).hasMatch(), qPrintable(refused.err));
    QCOMPARE(commissionsSeenByAll(db), leftByTheHolder); // the refused run wrote nothing

    // --check says which of the node's marks the user can read, and the grant to run.
    QProcess check;
    startGerar(check, {QStringLiteral("--ini"), rerunIni, QStringLiteral("--check")});
    const CommandResult checked = finishGerar(check);
    const QStringList lines = checked.out.split(u'\n');
    QVERIFY2(lines.contains(grant), qPrintable(checked.out));
    QVERIFY2(std::any_of(lines.begin(), lines.end(),
                         [](const QString& line) {
                             return line.startsWith(QStringLiteral("atenção: o usuário não pode ler os membros do "
                                                                   "cluster (mysql.wsrep_cluster_members)"));
                         }),
             qPrintable(checked.out));

    NodeConnection admin(m_autoCluster.node(1), QStringLiteral("grant"));
    QVERIFY2(admin.exec(grant.chopped(1)), qPrintable(admin.error()));
    const CommandResult rerun = runGerar({QStringLiteral("--ini"), rerunIni});
    QVERIFY2(rerun.status == 0, qPrintable(rerun.err));
    QCOMPARE(duplicateRecords(db), QStringList());
    QCOMPARE(commissionsSeenByAll(db), m_oneRun);
    QCOMPARE(db.rows(QStringLiteral("select count(*) from quarvel_execucao")), QStringList{QStringLiteral("0")});
    admin.exec(QStringLiteral("drop user if exists '%1'@'127.0.0.1'").arg(PlainUser));
}

// Node 2 is cut off from the others: a run there writes nothing and ends with exit 5 and
// the node's state in words; --check says the same and stops there.
void TestClusterRuns::nodeWithoutQuorum() {
    ErpTestDatabase db(m_cluster.node(1));
    QVERIFY2(db.isReady() && db.run(raceNetwork()), qPrintable(db.error()));
    QString error;
    QVERIFY2(caughtUp(m_cluster, db, error), qPrintable(error));
    QTemporaryDir dir;
    const QString ini = writeSettings(dir.path(), onNode(m_cluster, 2, db));
    m_disturbed = &m_cluster;
    QVERIFY2(m_cluster.isolateNode(2), qPrintable(m_cluster.error()));

    const CommandResult run = runGerar({QStringLiteral("--ini"), ini});
    QCOMPARE(run.status, 5);
    QVERIFY2(run.err.split(u'\n').contains(QStringLiteral("A geração parou: ") + NoQuorum), qPrintable(run.err));

    QProcess check;
    startGerar(check, {QStringLiteral("--ini"), ini, QStringLiteral("--check")});
    const CommandResult checked = finishGerar(check);
    const QString out = checked.out;
    QCOMPARE(checked.status, 2);
    const QStringList lines = out.split(u'\n');
    for (const QString& line :
         {QStringLiteral("corrigir: o nó não está no componente primário do cluster (wsrep_cluster_status = "
                         "non-Primary): perdeu o contato com os demais nós e não aceita gravações; conecte-se a outro "
                         "nó"),
          QStringLiteral("corrigir: não foi possível saber se uma geração está gravando agora: ") + NoQuorum})
        QVERIFY2(lines.contains(line), qPrintable(line + QStringLiteral("\n--- printed:\n") + out));
    QVERIFY2(!out.contains(QStringLiteral("tabela pedido")), qPrintable(out)); // it stopped there
    QCOMPARE(commissionsSeenByAll(db), QStringList());
}

// Every insert of order 5001's records is rolled back as a deadlock, as Galera's certification
// failure is (1213; a trigger signals it here, where a real conflict could not be kept up for
// four tries in a row): the run tries the member's transaction three more times, then ends with
// exit 5 and the cluster's words, in its message and its log, and lets its claim go.
void TestClusterRuns::certificationFailurePastTheRetries() {
    ErpTestDatabase db(m_cluster.node(1));
    QVERIFY2(db.isReady() && db.run(raceNetwork()), qPrintable(db.error()));
    QVERIFY2(db.run(QStringLiteral("create trigger certificacao before insert on comissao_clie for each row begin if "
                                   "new.movimento = 5001 then signal sqlstate '40001' set mysql_errno = 1213, "
                                   "message_text = 'Deadlock found when trying to get lock; try restarting "
                                   "transaction'; end if; end;")),
             qPrintable(db.error()));
    QString error;
    QVERIFY2(caughtUp(m_cluster, db, error), qPrintable(error));
    QTemporaryDir dir;
    const QString ini = writeSettings(dir.path(), onNode(m_cluster, 2, db));

    const CommandResult run = runGerar({QStringLiteral("--ini"), ini});
    QCOMPARE(run.status, 5);
    const QString cluster = QStringLiteral(
        "Outro nó do cluster gravou os mesmos registros ao mesmo tempo e o cluster desfez a transação "
        "desta geração (falha de certificação), mesmo depois de repeti-la: gere de novo; os registros abertos são "
        "refeitos. Mensagem do servidor: Deadlock found when trying to get lock; try restarting transaction");
    // The order's first member, named before the cluster's words.
    const QRegularExpression expected(
        QStringLiteral("^A geração parou: (Pedido 5001, membro \\d+ \\(PEDIDO\\): a gravação do registro falhou: ") +
            QRegularExpression::escape(cluster) + QStringLiteral(")$"),
        QRegularExpression::MultilineOption);
    const QRegularExpressionMatch said = expected.match(run.err);
    QVERIFY2(said.hasMatch(), qPrintable(run.err));
    QVERIFY2(readRunLog(dir.path()).contains(said.captured(1)), qPrintable(readRunLog(dir.path())));
    QCOMPARE(db.rows(QStringLiteral("select count(*) from quarvel_execucao")), QStringList{QStringLiteral("0")});
}

QTEST_GUILESS_MAIN(TestClusterRuns)
#include "tst_clusterruns.moc"
