// The holder of a database in the operator's words, each part only when it is known.
#include "RunHolder.h"

#include <QtTest>

// Checks the sentences that name who is writing to a database: each data row gives the known parts
// of a holder and the text expected for them, and messages() puts that text between two fixed
// openings and the final full stop. An unknown part is an empty string, a null date or connection
// 0, and must leave no trace in the sentence.
class TestRunHolder : public QObject {
    Q_OBJECT

private slots:
    void messages_data();
    void messages();
    void noneRunning();
};

void TestRunHolder::messages_data() {
    QTest::addColumn<QString>("computer");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QDateTime>("since");
    QTest::addColumn<qint64>("connectionId");
    QTest::addColumn<QString>("details");
    // A day and an hour above 12 show up a swap of day and month or a 12-hour clock: 15/12/2026
    // 19:40:02.
    const QDateTime since(QDate(2026, 12, 15), QTime(19, 40, 2));
    QTest::newRow("everything known, a cluster's row")
        << "PC-01"
        << "quarvel-gerar" << since << qint64(0) << " desde 15/12/2026 19:40:02, no computador PC-01 (quarvel-gerar)";
    // The computer takes precedence over the connection number: 42 is given and must not appear.
    QTest::newRow("a server lock seen in the process list")
        << "192.168.0.7"
        << "" << QDateTime() << qint64(42) << ", no computador 192.168.0.7";
    QTest::newRow("a server lock of a connection the user cannot see")
        << ""
        << "" << QDateTime() << qint64(42) << ", pela conexão 42 do servidor";
    QTest::newRow("a program without its computer")
        << ""
        << "QuarvelAutomatico" << QDateTime() << qint64(0) << ", pelo programa QuarvelAutomatico";
    QTest::newRow("a morning time keeps its zeros")
        << "PC-02"
        << "QuarvelAutomatico" << QDateTime(QDate(2027, 1, 5), QTime(7, 3, 9)) << qint64(0)
        << " desde 05/01/2027 07:03:09, no computador PC-02 (QuarvelAutomatico)";
    // With empty details both sentences close right after their fixed words.
    QTest::newRow("nothing known") << ""
                                   << "" << QDateTime() << qint64(0) << "";
}

void TestRunHolder::messages() {
    QFETCH(QString, computer);
    QFETCH(QString, program);
    QFETCH(QDateTime, since);
    QFETCH(qint64, connectionId);
    QFETCH(QString, details);
    const RunHolder holder{computer, program, since, connectionId};
    QCOMPARE(holder.refusalMessage(), "Outra geração de comissões está gravando neste banco" + details + ".");
    QCOMPARE(holder.runningNowMessage(), "Uma geração de comissões está gravando neste banco agora" + details + ".");
}

void TestRunHolder::noneRunning() {
    QCOMPARE(RunHolder::noneRunningMessage(),
             QStringLiteral("Nenhuma geração de comissões está gravando neste banco agora."));
}

QTEST_GUILESS_MAIN(TestRunHolder)
#include "tst_runholder.moc"
