// What a member's transaction does after a failure: the server errors that are tried again,
// how often, after how long a pause, and that every other failure fails at once as before.
#include "database/TransactionRetry.h"

#include <QSqlError>
#include <QtTest>

using Step = TransactionRetry::Step;
// The data tables store a Step in their rows and QFETCH reads it back by type, so Qt's metatype
// system has to know the enum before a column of it is added.
Q_DECLARE_METATYPE(TransactionRetry::Step)

class TestTransactionRetry : public QObject {
    Q_OBJECT

private slots:
    void firstFailure_data();
    void firstFailure();
    void boundedRetries_data();
    void boundedRetries();
    void growingPause();
    void fromTheDriversError_data();
    void fromTheDriversError();
};

void TestTransactionRetry::firstFailure_data() {
    QTest::addColumn<int>("serverError");
    QTest::addColumn<Step>("step");
    QTest::newRow("1213 deadlock victim, also Galera's certification failure") << 1213 << Step::RollBackAndRetry;
    QTest::newRow("1205 lock wait time-out, transaction left open") << 1205 << Step::RollBackAndRetry;
    QTest::newRow("1467 AUTO-INC lock wait broken off as a deadlock") << 1467 << Step::RollBackAndRetry;
    QTest::newRow("1062 duplicate key") << 1062 << Step::Fail;
    QTest::newRow("1644 signalled by a trigger") << 1644 << Step::Fail;
    QTest::newRow("1047 node without quorum") << 1047 << Step::Fail;
    QTest::newRow("2013 connection lost") << 2013 << Step::Fail;
    QTest::newRow("0 no server error") << 0 << Step::Fail;
}

// A fresh TransactionRetry for each row, so the answer is that to a first failure. retries()
// counts the retries granted, not the failures seen: 1213 leaves it at 1, 1062 at 0.
void TestTransactionRetry::firstFailure() {
    QFETCH(int, serverError);
    QFETCH(Step, step);
    TransactionRetry retry;
    QCOMPARE(retry.afterFailure(serverError), step);
    QCOMPARE(retry.retries(), step == Step::Fail ? 0 : 1);
}

void TestTransactionRetry::boundedRetries_data() {
    QTest::addColumn<QList<int>>("failures");
    QTest::addColumn<QList<Step>>("steps");
    QTest::addColumn<int>("retries");
    const Step again = Step::RollBackAndRetry;
    QTest::newRow("three deadlocks are tried again, the fourth fails")
        << QList<int>{1213, 1213, 1213, 1213} << QList<Step>{again, again, again, Step::Fail} << 3;
    QTest::newRow("deadlocks and time-outs share the bound")
        << QList<int>{1205, 1213, 1205, 1213} << QList<Step>{again, again, again, Step::Fail} << 3;
    // The deadlock uses up one retry; 1062 is then refused although two are left, and the refusal
    // does not add to the count.
    QTest::newRow("another failure after a retry fails")
        << QList<int>{1213, 1062} << QList<Step>{again, Step::Fail} << 1;
}

// One object takes the whole sequence, because the bound is kept across calls. Four deadlocks give
// three retries and then Fail, with retries() still 3. MaxRetries is pinned as well, since the
// rows spell the bound out and must change with it.
void TestTransactionRetry::boundedRetries() {
    QFETCH(QList<int>, failures);
    QFETCH(QList<Step>, steps);
    QFETCH(int, retries);
    TransactionRetry retry;
    QList<Step> taken;
    for (int failure : failures)
        taken << retry.afterFailure(failure);
    QCOMPARE(taken, steps);
    QCOMPARE(retry.retries(), retries);
    QCOMPARE(TransactionRetry::MaxRetries, 3);
}

// The pause is read after each granted retry and doubles: 50, 100, 200. The fourth 1213 is
// answered with Fail and ends the loop before a pause is read, so this loop relies on the bound to
// finish.
void TestTransactionRetry::growingPause() {
    TransactionRetry retry;
    QList<qint64> pauses;
    while (retry.afterFailure(1213) == Step::RollBackAndRetry)
        pauses << retry.pause().count();
    QCOMPARE(pauses, (QList<qint64>{50, 100, 200}));
}

void TestTransactionRetry::fromTheDriversError_data() {
    QTest::addColumn<QString>("nativeCode");
    QTest::addColumn<Step>("step");
    QTest::newRow("1213") << "1213" << Step::RollBackAndRetry;
    QTest::newRow("1205") << "1205" << Step::RollBackAndRetry;
    QTest::newRow("1146") << "1146" << Step::Fail;
    QTest::newRow("no code") << "" << Step::Fail;
}

// The overload for a QSqlError must decide on the native code, which arrives as text. Driver text,
// server text and error type are the same in each row, so nothing else can tell the rows apart. An
// empty code fails, just as server error 0 does.
void TestTransactionRetry::fromTheDriversError() {
    QFETCH(QString, nativeCode);
    QFETCH(Step, step);
    TransactionRetry retry;
    const QSqlError error(QStringLiteral("driver"), QStringLiteral("server"), QSqlError::StatementError, nativeCode);
    QCOMPARE(retry.afterFailure(error), step);
}

QTEST_GUILESS_MAIN(TestTransactionRetry)
#include "tst_transactionretry.moc"
