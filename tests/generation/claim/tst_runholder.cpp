// The holder of a database in the operator's words, each part only when it is known.
#include "claim/RunHolder.h"

#include <QtTest>

// Checks, word for word, the Portuguese sentences that a RunHolder builds from its fields, with no
// server or database. Two data tables feed the tests: one covers who holds the database and since
// when, the other the claim's renewal, its expiry and the node it writes through. Each row fills a
// fresh RunHolder, so rows share no state and their order does not matter. The metatype
// declaration lets a NodeState travel through a table as a column value.
Q_DECLARE_METATYPE(RunHolder::NodeState)

class TestRunHolder : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs a slot with its table by name: holderInWords_data() runs first, then
    // holderInWords() once per row. Renaming one without the other breaks the pairing.
    void holderInWords_data();
    void holderInWords();
    void noneRunning();
    void claimDetails_data();
    void claimDetails();
};

// The expected text carries its own leading separator, a space before "desde" or a comma before
// the rest, because the test glues it straight onto a fixed sentence and adds the final period.
void TestRunHolder::holderInWords_data() {
    QTest::addColumn<QString>("computer");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QDateTime>("since");
    QTest::addColumn<qint64>("connectionId");
    QTest::addColumn<QString>("details");
    // Expected as 15/12/2026 19:40:02, day first and on a 24-hour clock.
    const QDateTime since(QDate(2026, 12, 15), QTime(19, 40, 2));
    QTest::newRow("everything known, a cluster's row")
        << "PC-01"
        << "quarvel-gerar" << since << qint64(0) << " desde 15/12/2026 19:40:02, no computador PC-01 (quarvel-gerar)";
    // The connection id 42 is set but must not show: once the computer is known, the number adds
    // nothing for the operator.
    QTest::newRow("a server lock seen in the process list")
        << "192.168.0.7"
        << "" << QDateTime() << qint64(42) << ", no computador 192.168.0.7";
    // With neither computer nor program, the connection number is the last resort for naming the
    // holder.
    QTest::newRow("a server lock of a connection the user cannot see")
        << ""
        << "" << QDateTime() << qint64(42) << ", pela conexão 42 do servidor";
    // Without a computer the program gets its own phrase, instead of the parentheses that follow a
    // computer's name.
    QTest::newRow("a program without its computer")
        << ""
        << "QuarvelAutomatico" << QDateTime() << qint64(0) << ", pelo programa QuarvelAutomatico";
    QTest::newRow("a morning time keeps its zeros")
        << "PC-02"
        << "QuarvelAutomatico" << QDateTime(QDate(2027, 1, 5), QTime(7, 3, 9)) << qint64(0)
        << " desde 05/01/2027 07:03:09, no computador PC-02 (QuarvelAutomatico)";
    // Empty details leave no stray space or comma: the sentence ends directly with its period.
    QTest::newRow("nothing known") << ""
                                   << "" << QDateTime() << qint64(0) << "";
}

void TestRunHolder::holderInWords() {
    // QFETCH looks up the column that has the variable's name and needs the same type, so the
    // names here must match the addColumn calls.
    QFETCH(QString, computer);
    QFETCH(QString, program);
    QFETCH(QDateTime, since);
    QFETCH(qint64, connectionId);
    QFETCH(QString, details);
    RunHolder holder;
    holder.computer = computer;
    holder.program = program;
    holder.since = since;
    holder.connectionId = connectionId;
    // Both messages must share the same details; only the opening words differ between refusing a
    // run and reporting the present state.
    QCOMPARE(holder.refusalMessage(), "Outra geração de comissões está gravando neste banco" + details + ".");
    QCOMPARE(holder.runningNowMessage(), "Uma geração de comissões está gravando neste banco agora" + details + ".");
}

// Called on the class, since with no run there is no holder to describe.
void TestRunHolder::noneRunning() {
    QCOMPARE(RunHolder::noneRunningMessage(),
             QStringLiteral("Nenhuma geração de comissões está gravando neste banco agora."));
}

// Values are matched to columns by position. The last two inputs stand after the expected text,
// and all three are QString, so swapping them passes the type check and shows only as a failed
// comparison.
void TestRunHolder::claimDetails_data() {
    QTest::addColumn<QDateTime>("renewed");
    QTest::addColumn<QString>("node");
    QTest::addColumn<RunHolder::NodeState>("nodeState");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("nodeUuid");
    QTest::addColumn<QString>("membersGrant");
    const QDateTime renewed(QDate(2026, 12, 15), QTime(19, 41, 10));
    // The expiry is the renewal plus 300 seconds: 19:41:10 gives 19:46:10. The text ends in a
    // semicolon and a space because a clause about the node always follows.
    const QString times = QStringLiteral(" A posse do banco foi renovada pela última vez em 15/12/2026 19:41:10 e vale "
                                         "até 15/12/2026 19:46:10, se não for renovada antes; ");
    const QString free = QStringLiteral(" Se tiver certeza de que aquela geração não está mais rodando, libere o banco "
                                        "agora executando, em qualquer nó do cluster: DELETE FROM quarvel_execucao;");
    // Without a renewal time the result is empty, even though the test also sets a computer and a
    // program.
    QTest::newRow("a single server's lock: nothing more is known")
        << QDateTime() << QString() << RunHolder::NodeState::Unknown << QString() << QString() << QString();
    QTest::newRow("a row of an older program, its node unknown")
        << renewed << QString() << RunHolder::NodeState::Unknown
        << times + "não se sabe por qual nó do cluster a geração que a tem grava." + free << QString() << QString();
    QTest::newRow("a node in the cluster")
        << renewed << "10.0.0.2:3306" << RunHolder::NodeState::InCluster
        << times + "a geração que a tem grava pelo nó 10.0.0.2:3306, que está no cluster agora." + free << QString()
        << QString();
    QTest::newRow("a node that left the cluster")
        << renewed << "10.0.0.2:3306" << RunHolder::NodeState::NotInCluster
        << times +
               "a geração que a tem gravava pelo nó 10.0.0.2:3306, que não está mais no cluster: a próxima geração "
               "toma o banco de imediato." +
               free
        << QString() << QString();
    // Unlike a node that left the cluster, this lets only a run through the same node take over at
    // once, and the text has to say so.
    QTest::newRow("a holder whose connection to its node ended")
        << renewed << "10.0.0.2:3306" << RunHolder::NodeState::HolderEnded
        << times +
               "a geração que a tem gravava pelo nó 10.0.0.2:3306, e a conexão dela com esse nó acabou: a próxima "
               "geração por esse nó toma o banco de imediato." +
               free
        << QString() << QString();
    // Rows with this id also get the node name "node2" in the test. With no address, the text
    // names the node as "node2" followed by the id in parentheses.
    const QString uuid = QStringLiteral("a87247e1-06da-11f2-9131-ee383d783a23");
    const QString grant = QStringLiteral("GRANT SELECT ON mysql.wsrep_cluster_members TO 'quarvel'@'%';");
    QTest::newRow("a node of a cluster that lists no address, named by its member in the cluster")
        << renewed << QString() << RunHolder::NodeState::InCluster
        << times + "a geração que a tem grava pelo nó node2 (" + uuid + "), que está no cluster agora." + free << uuid
        << QString();
    QTest::newRow("a node without an address that left the cluster")
        << renewed << QString() << RunHolder::NodeState::NotInCluster
        << times + "a geração que a tem gravava pelo nó node2 (" + uuid +
               "), que não está mais no cluster: a próxima geração toma o banco de imediato." + free
        << uuid << QString();
    // Address and id are both given here, and the address alone names the node.
    QTest::newRow("a node restarted at its address since")
        << renewed << "10.0.0.2:3306" << RunHolder::NodeState::Restarted
        << times +
               "a geração que a tem gravava pelo nó 10.0.0.2:3306, que foi reiniciado desde então e voltou ao cluster "
               "como um novo membro: a próxima geração toma o banco de imediato." +
               free
        << uuid << QString();
    // The statement is printed exactly as supplied, its semicolon included, so that the
    // administrator can copy it. The hint on freeing the database still follows.
    QTest::newRow("a user that may not read the members: the bound, and the grant to run")
        << renewed << QString() << RunHolder::NodeState::MembersUnreadable
        << times + "a geração que a tem grava pelo nó node2 (" + uuid +
               "), mas o usuário desta geração não pode ler os membros do cluster (mysql.wsrep_cluster_members), e "
               "por isso não se sabe se esse nó ainda está no cluster: a posse só passa a outra geração quando vencer "
               "o prazo. Para que passe assim que o nó sair do cluster, o administrador do banco executa: " +
               grant + free
        << uuid << grant;
    // An empty grant switches to a description of the permission needed, since no complete
    // statement can be offered.
    QTest::newRow("the same, the user's account not known")
        << renewed << QString() << RunHolder::NodeState::MembersUnreadable
        << times + "a geração que a tem grava pelo nó node2 (" + uuid +
               "), mas o usuário desta geração não pode ler os membros do cluster (mysql.wsrep_cluster_members), e "
               "por isso não se sabe se esse nó ainda está no cluster: a posse só passa a outra geração quando vencer "
               "o prazo. Para que passe assim que o nó sair do cluster, o administrador do banco dá a esse usuário "
               "SELECT em mysql.wsrep_cluster_members." +
               free
        << uuid << QString();
    // Unknown has three results in this table: nothing without a renewal, "não se sabe por qual
    // nó" without a node, and here a named node whose membership is in doubt.
    QTest::newRow("a node named by its member, whose membership cannot be told now")
        << renewed << QString() << RunHolder::NodeState::Unknown
        << times + "a geração que a tem grava pelo nó node2 (" + uuid +
               "), e não se sabe agora se esse nó ainda está no cluster." + free
        << uuid << QString();
}

void TestRunHolder::claimDetails() {
    QFETCH(QDateTime, renewed);
    QFETCH(QString, node);
    QFETCH(RunHolder::NodeState, nodeState);
    QFETCH(QString, expected);
    QFETCH(QString, nodeUuid);
    QFETCH(QString, membersGrant);
    RunHolder holder;
    holder.computer = QStringLiteral("PC-01");
    holder.program = QStringLiteral("quarvel-gerar");
    // An invalid renewal stays invalid after addSecs, so the first row has no start time either.
    // For the others the start is 19:40:10, which the expected texts leave out.
    holder.since = renewed.addSecs(-60);
    holder.renewed = renewed;
    holder.expiresBy = renewed.isValid() ? renewed.addSecs(300) : QDateTime();
    holder.node = node;
    holder.nodeUuid = nodeUuid;
    // The name goes with the id, so rows without an id test a holder whose node has neither.
    holder.nodeName = nodeUuid.isEmpty() ? QString() : QStringLiteral("node2");
    holder.nodeState = nodeState;
    holder.membersGrant = membersGrant;
    QCOMPARE(holder.claimDetails(), expected);
}

// No window system is needed, so this also runs on a machine without a display. The .moc include
// below is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestRunHolder)
#include "tst_runholder.moc"
