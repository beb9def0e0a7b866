// A node that has lost its cluster's quorum is told as what it means, the server's own text
// kept after it; every other failure keeps its text as it is.
#include "ClusterFailureMessage.h"

#include <QtTest>

namespace {
// Compared to the last character, trailing space included, so a change of wording in the message
// has to be repeated here. The accents are UTF-8 bytes, hence QString::fromUtf8 where it is used.
const char* const Lead = "Este servidor é um nó de um cluster que perdeu o contato com os demais (ficou sem quórum) e "
                         "por isso não aceita consultas nem gravações: conecte-se a outro nó do cluster. "
                         "Mensagem do servidor: ";
}

class TestClusterFailureMessage : public QObject {
    Q_OBJECT

private slots:
    void message_data();
    void message();
};

void TestClusterFailureMessage::message_data() {
    QTest::addColumn<int>("serverError");
    QTest::addColumn<QString>("serverText");
    QTest::addColumn<QString>("expected");
    const QString quorum = QStringLiteral("WSREP has not yet prepared node for application use");
    QTest::newRow("node without quorum") << 1047 << quorum << QString::fromUtf8(Lead) + quorum;
    // The number alone must not bring the lead: 1047 is the server's general "unknown command"
    // error, so the text has to speak of the node too.
    QTest::newRow("1047 from a server that is no cluster")
        << 1047 << QStringLiteral("Unknown command") << QStringLiteral("Unknown command");
    // Nor is a text starting with WSREP enough: 1213 is a deadlock, which a retry can cure, and
    // advice to change nodes would mislead.
    QTest::newRow("the same text with another number")
        << 1213
        << QStringLiteral("WSREP detected deadlock/conflict and aborted the transaction. Try restarting the "
                          "transaction")
        << QStringLiteral("WSREP detected deadlock/conflict and aborted the transaction. Try restarting the "
                          "transaction");
    QTest::newRow("any other failure") << 1146 << QStringLiteral("Table 'erp.x' doesn't exist")
                                       << QStringLiteral("Table 'erp.x' doesn't exist");
}

void TestClusterFailureMessage::message() {
    QFETCH(int, serverError);
    QFETCH(QString, serverText);
    QFETCH(QString, expected);
    QCOMPARE(clusterFailureMessage(serverError, serverText), expected);
    // The flag needs no column of its own: only the quorum row expects a text other than the
    // server's, so true is wanted there and false in the other three.
    QCOMPARE(isNodeWithoutQuorum(serverError, serverText), expected != serverText);
}

QTEST_GUILESS_MAIN(TestClusterFailureMessage)
#include "tst_clusterfailuremessage.moc"
