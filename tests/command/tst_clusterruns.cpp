// quarvel-gerar on the fixture's three-node Galera cluster, as a process: a run on any node
// leaves the records a plain server gets and --check reports the node; two runs started
// together on two nodes leave one run's table, one of them refused; a run whose node is
// killed or loses its quorum ends with exit 5 and the cluster's words, and a rerun is let in
// at once and leaves the clean table, while a live holder keeps the database; a node without
// quorum says what it means, in the run and in --check; a transaction that keeps failing
// certification ends the run in the cluster's words.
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
    void nodeWithoutQuorum();
    void certificationFailurePastTheRetries();

private:
    GaleraCluster m_cluster;
    bool m_disturbed = false; // a test broke the cluster: cleanup() mends it
    QStringList m_oneRun;     // comissao_clie after one run alone on a plain server
};

void TestClusterRuns::initTestCase() {
    QVERIFY2(m_cluster.isReady(), qPrintable(m_cluster.error()));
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
    m_disturbed = false;
    QVERIFY2(m_cluster.restore(), qPrintable(m_cluster.error()));
}

void TestClusterRuns::sameRecordsAsAPlainServer_data() {
    QTest::addColumn<int>("node");
    for (int n = 1; n <= GaleraCluster::NodeCount; ++n)
        QTest::addRow("run on node %d", n) << n;
}

void TestClusterRuns::sameRecordsAsAPlainServer() {
    QFETCH(int, node);
    ErpTestDatabase db(m_cluster.node(1));
    QVERIFY2(db.isReady() && db.run(raceNetwork()), qPrintable(db.error()));
    QString error;
    QVERIFY2(caughtUp(m_cluster, db, error), qPrintable(error));
    QTemporaryDir dir;
    const QString ini = writeSettings(dir.path(), onNode(m_cluster, node, db));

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
          QStringLiteral("info: Nenhuma geração de comissões está gravando neste banco agora.")})
        QVERIFY2(lines.contains(line), qPrintable(line + QStringLiteral("\n--- printed:\n") + lines.join(u'\n')));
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
    QTest::addColumn<QString>("disturbance"); // what happens to the holder's node mid-run
    QTest::addColumn<int>("rerunNode");
    QTest::addColumn<int>("holderStatus");
    QTest::addColumn<QString>("holderSays"); // in the holder's "A geração parou: …" line
    QTest::addColumn<int>("rerunStatus");
    const QString nodeGone = QStringLiteral(
        "A conexão com o nó do cluster acabou: o nó parou, saiu do cluster ou ficou fora de alcance. Conecte-se a "
        "outro nó do cluster e gere de novo; a posse do banco que esta geração tinha passa à próxima geração assim "
        "que o nó deixa o cluster. Mensagem do servidor: ");
    QTest::newRow("node killed mid-run: the rerun on another node is accepted at once")
        << "kill" << 3 << 5 << nodeGone << 0;
    QTest::newRow("quorum lost mid-run: the message, and a rerun on another node is accepted at once")
        << "isolate" << 3 << 5 << NoQuorumLead << 0;
    QTest::newRow("quorum back: the next run on the holder's node is accepted at once")
        << "isolate, restore" << 2 << 5 << NoQuorumLead << 0;
    QTest::newRow("a live holder on a live node: still refused") << "none" << 3 << 0 << QString() << 7;
}

// A run on node 2 writes slowly (each insert slowed down by a trigger); once it has written a
// few records its node is killed or cut off, or nothing happens to it, and a run starts on
// another node or, the cluster mended, on node 2 again. A holder that has ended, its node gone
// from the cluster or its connection to the node gone, lets the rerun in at once, and the rerun
// leaves the table a run alone leaves; a live holder on a live node keeps the database, and the
// refusal says since when and until when it holds it, its node, and how to free it.
void TestClusterRuns::runAfterTheHolder() {
    QFETCH(QString, disturbance);
    QFETCH(int, rerunNode);
    QFETCH(int, holderStatus);
    QFETCH(QString, holderSays);
    QFETCH(int, rerunStatus);
    ErpTestDatabase db(m_cluster.node(1));
    QVERIFY2(db.isReady() && db.run(raceNetwork()), qPrintable(db.error()));
    QVERIFY2(db.run(QStringLiteral("create trigger devagar before insert on comissao_clie for each row set @espera = "
                                   "sleep(0.02);")),
             qPrintable(db.error()));
    QString error;
    QVERIFY2(caughtUp(m_cluster, db, error), qPrintable(error));
    QTemporaryDir holderDir;
    QTemporaryDir rerunDir;
    const QString holderIni = writeSettings(holderDir.path(), onNode(m_cluster, 2, db));
    const QString rerunIni = writeSettings(rerunDir.path(), onNode(m_cluster, rerunNode, db));

    QProcess holder;
    startGerar(holder, {QStringLiteral("--ini"), holderIni});
    const bool writing = QTest::qWaitFor(
        [&] {
            return db.rows(QStringLiteral("select count(*) from comissao_clie")).value(0).toInt() >= 5 ||
                   holder.state() == QProcess::NotRunning;
        },
        120000);
    QVERIFY(writing);
    QVERIFY(holder.state() == QProcess::Running);

    if (disturbance == QLatin1String("none")) {
        const CommandResult refused = runGerar({QStringLiteral("--ini"), rerunIni});
        QCOMPARE(refused.status, rerunStatus);
        const QRegularExpression refusal(
            QStringLiteral(
                "^Outra geração de comissões está gravando neste banco desde (%1), no computador %2 "
                "\\(quarvel-gerar\\)\\. Esta geração não gravou nada: tente de novo quando aquela terminar\\. "
                "A posse do banco foi renovada pela última vez em (%1) e vale até (%1), se não for renovada "
                "antes; a geração que a tem grava pelo nó 127\\.0\\.0\\.1:%3, que está no cluster agora\\. Se "
                "tiver certeza de que aquela geração não está mais rodando, libere o banco agora executando, "
                "em qualquer nó do cluster: DELETE FROM quarvel_execucao;$")
                .arg(QStringLiteral("\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d"),
                     QRegularExpression::escape(QSysInfo::machineHostName()))
                .arg(m_cluster.node(2).port),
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
        startGerar(check, {QStringLiteral("--ini"), writeSettings(rerunDir.path(), onNode(m_cluster, 1, db)),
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

    m_disturbed = true;
    if (disturbance == QLatin1String("kill"))
        QVERIFY2(m_cluster.killNode(2), qPrintable(m_cluster.error()));
    else
        QVERIFY2(m_cluster.isolateNode(2), qPrintable(m_cluster.error()));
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
    if (disturbance.endsWith(QLatin1String("restore"))) {
        QVERIFY2(m_cluster.restore(), qPrintable(m_cluster.error()));
        m_disturbed = false;
        QVERIFY2(caughtUp(m_cluster, db, error), qPrintable(error));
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

// Node 2 is cut off from the others: a run there writes nothing and ends with exit 5 and
// the node's state in words; --check says the same and stops there.
void TestClusterRuns::nodeWithoutQuorum() {
    ErpTestDatabase db(m_cluster.node(1));
    QVERIFY2(db.isReady() && db.run(raceNetwork()), qPrintable(db.error()));
    QString error;
    QVERIFY2(caughtUp(m_cluster, db, error), qPrintable(error));
    QTemporaryDir dir;
    const QString ini = writeSettings(dir.path(), onNode(m_cluster, 2, db));
    m_disturbed = true;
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
    const QString expected = QStringLiteral(
        "A geração parou: Outro nó do cluster gravou os mesmos registros ao mesmo tempo e o cluster desfez a transação "
        "desta geração (falha de certificação), mesmo depois de repeti-la: gere de novo; os registros abertos são "
        "refeitos. Mensagem do servidor: Deadlock found when trying to get lock; try restarting transaction");
    QVERIFY2(run.err.split(u'\n').contains(expected), qPrintable(run.err));
    QVERIFY2(readRunLog(dir.path()).contains(expected.mid(QStringLiteral("A geração parou: ").size())),
             qPrintable(readRunLog(dir.path())));
    QCOMPARE(db.rows(QStringLiteral("select count(*) from quarvel_execucao")), QStringList{QStringLiteral("0")});
}

QTEST_GUILESS_MAIN(TestClusterRuns)
#include "tst_clusterruns.moc"
