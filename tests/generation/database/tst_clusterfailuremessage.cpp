// A node that has lost its cluster's quorum is told as what it means, the server's own text
// kept after it, on any server; on a cluster node a lost connection is the node gone and a
// deadlock that outlived its retries a certification failure; every other failure keeps its
// text as it is.
#include "database/ClusterFailureMessage.h"

#include <QtTest>

namespace {
// Each lead ends in "servidor: " with its trailing space, so a row builds its expected text by
// plain concatenation. The comparison is on the whole string: a change of wording, accent or
// spacing in the message under test must be made here too.
const char* const NodeGone =
    "A conexão com o nó do cluster acabou: o nó parou, saiu do cluster ou ficou fora de alcance. Conecte-se a outro nó "
    "do cluster e gere de novo; a posse do banco que esta geração tinha passa à próxima geração assim que o nó deixa "
    "o cluster. Mensagem do servidor: ";
const char* const Certification =
    "Outro nó do cluster gravou os mesmos registros ao mesmo tempo e o cluster desfez a transação desta geração (falha "
    "de certificação), mesmo depois de repeti-la: gere de novo; os registros abertos são refeitos. Mensagem do "
    "servidor: ";
// Besides opening the expected text, this lead tells messageForServerError() which rows count as a
// node without quorum, so no other expected text may begin with it.
const char* const Lead = "Este servidor é um nó de um cluster que perdeu o contato com os demais (ficou sem quórum) e "
                         "por isso não aceita consultas nem gravações: conecte-se a outro nó do cluster. "
                         "Mensagem do servidor: ";
} // namespace

class TestClusterFailureMessage : public QObject {
    Q_OBJECT

private slots:
    void messageForServerError_data();
    void messageForServerError();
};

// Values are streamed in the order of the addColumn calls: cluster flag, error number, server
// text, expected message.
void TestClusterFailureMessage::messageForServerError_data() {
    QTest::addColumn<bool>("clusterNode");
    QTest::addColumn<int>("serverError");
    QTest::addColumn<QString>("serverText");
    QTest::addColumn<QString>("expected");
    const QString quorum = QStringLiteral("WSREP has not yet prepared node for application use");
    QTest::newRow("node without quorum") << true << 1047 << quorum << QString::fromUtf8(Lead) + quorum;
    // Same number and text as the row above with the flag false: the lost quorum must be
    // recognised without knowing that the server is a cluster node.
    QTest::newRow("node without quorum, whatever the session knew")
        << false << 1047 << quorum << QString::fromUtf8(Lead) + quorum;
    const QString midTransaction = QStringLiteral("Error while appending streaming replication fragment(provider "
                                                  "status: Not connected to Primary Component)");
    // Here the quorum loss comes under 1180 instead of 1047, so a check on 1047 alone would miss
    // it.
    QTest::newRow("quorum lost halfway through a transaction")
        << true << 1180 << midTransaction << QString::fromUtf8(Lead) + midTransaction;
    // 1047 is also the ordinary "Unknown command" error, so the number alone must not bring the
    // quorum lead: the text comes back untouched.
    QTest::newRow("1047 from a server that is no cluster")
        << false << 1047 << QStringLiteral("Unknown command") << QStringLiteral("Unknown command");
    const QString lost = QStringLiteral("Lost connection to server during query");
    QTest::newRow("a node gone mid-statement") << true << 2013 << lost << QString::fromUtf8(NodeGone) + lost;
    const QString gone = QStringLiteral("MySQL server has gone away");
    QTest::newRow("a node gone between statements") << true << 2006 << gone << QString::fromUtf8(NodeGone) + gone;
    // Number and text are those of the node gone mid-statement; only the flag differs, and it
    // alone decides whether NodeGone is put in front.
    QTest::newRow("a single server's lost connection") << false << 2013 << lost << lost;
    const QString deadlock = QStringLiteral("Deadlock found when trying to get lock; try restarting transaction");
    QTest::newRow("certification failure past the retries")
        << true << 1213 << deadlock << QString::fromUtf8(Certification) + deadlock;
    QTest::newRow("a single server's deadlock") << false << 1213 << deadlock << deadlock;
    // The text speaks of WSREP but not of a lost quorum, and the flag is false: neither the quorum
    // lead nor the certification one may appear.
    QTest::newRow("the same text with another number")
        << false << 1213
        << QStringLiteral("WSREP detected deadlock/conflict and aborted the transaction. Try restarting the "
                          "transaction")
        << QStringLiteral("WSREP detected deadlock/conflict and aborted the transaction. Try restarting the "
                          "transaction");
    // The flag is true, yet 1146 says nothing about the cluster, so being on a node is not enough
    // to change a message.
    QTest::newRow("any other failure") << true << 1146 << QStringLiteral("Table 'erp.x' doesn't exist")
                                       << QStringLiteral("Table 'erp.x' doesn't exist");
}

void TestClusterFailureMessage::messageForServerError() {
    QFETCH(bool, clusterNode);
    QFETCH(int, serverError);
    QFETCH(QString, serverText);
    QFETCH(QString, expected);
    QCOMPARE(clusterFailureMessage(serverError, serverText, clusterNode), expected);
    // The expected answer is derived from the row instead of having a column: true exactly when
    // the expected message starts with Lead. So 1047 with the WSREP text must give true, and 1047
    // with "Unknown command" false.
    QCOMPARE(isNodeWithoutQuorum(serverError, serverText), expected.startsWith(QString::fromUtf8(Lead)));
}

QTEST_GUILESS_MAIN(TestClusterFailureMessage)
#include "tst_clusterfailuremessage.moc"
