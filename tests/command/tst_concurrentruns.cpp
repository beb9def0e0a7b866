// Two quarvel-gerar runs of the same period started together, as a scheduled run meets an
// operator's window: under either isolation level a server may be set to, exactly one writes
// and the other is refused before its first write with its own exit status, and the table is
// one run's, without a commission recorded twice. A run killed halfway frees the database as
// soon as the server sees its connection end, and the next run puts the table right.
#include "ErpTestDatabase.h"
#include "GerarProcess.h"
#include "RaceNetwork.h"
#include "ServerSessions.h"
#include "TableLock.h"

#include "database/MysqlConnection.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Whether a run holds the database's claim on the single server, as the set-up check asks.
bool claimHeld(ErpTestDatabase& db) {
    return db.rows(QStringLiteral("select is_used_lock(left(concat('quarvel_automatico:', database()), 64))"))
               .value(0) != QLatin1String("NULL");
}

// The first column of `sql`'s first row, read on a connection of its own: the test's admin
// connection may be holding a table lock, under which it reads no other table.
QString valueOnItsOwn(const ConnectionSettings& server, const QString& sql) {
    QString value = QStringLiteral("<no connection>");
    {
        QSqlDatabase db = addMysqlConnection(QStringLiteral("own"), server);
        if (db.open()) {
            QSqlQuery query(db);
            value = query.exec(sql) && query.next() ? query.value(0).toString() : QStringLiteral("<failed>");
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("own"));
    return value;
}

} // namespace

class TestConcurrentRuns : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void twoRunsAtOnce_data();
    void twoRunsAtOnce();
    void killedRunFreesTheDatabase();

private:
    // comissao_clie after one run alone.
    QStringList m_oneRun;
};

void TestConcurrentRuns::initTestCase() {
    ErpTestDatabase db;
    QVERIFY2(db.isReady() && db.run(raceNetwork()), qPrintable(db.error()));
    QTemporaryDir dir;
    QProcess process;
    startGerar(process, {QStringLiteral("--ini"), writeSettings(dir.path(), db.connection())});
    const CommandResult alone = finishGerar(process);
    QVERIFY2(alone.status == 0, qPrintable(alone.err));
    m_oneRun = db.commissions();
    QVERIFY(m_oneRun.size() > 1000);
}

void TestConcurrentRuns::twoRunsAtOnce_data() {
    QTest::addColumn<bool>("readCommitted");
    for (const bool readCommitted : {false, true}) {
        for (int trial = 1; trial <= 4; ++trial)
            QTest::addRow("%s, trial %d", readCommitted ? "READ COMMITTED" : "REPEATABLE READ", trial) << readCommitted;
    }
}

// Both runs start at the same moment. The order statement is held back (the test locks
// pedido) so that the winner cannot be done before the loser has asked: the loser must then
// be refused, and must have written nothing by the time it exits.
void TestConcurrentRuns::twoRunsAtOnce() {
    QFETCH(bool, readCommitted);
    ErpTestDatabase db(readCommitted ? readCommittedFixtureServer() : fixtureServer());
    QVERIFY2(db.isReady() && db.run(raceNetwork()), qPrintable(db.error()));
    QCOMPARE(db.rows(QStringLiteral("select @@global.tx_isolation")).value(0),
             readCommitted ? QStringLiteral("READ-COMMITTED") : QStringLiteral("REPEATABLE-READ"));
    QTemporaryDir dir;
    const QString ini = writeSettings(dir.path(), db.connection());

    TableLock lock(db, QStringLiteral("pedido"), 180);
    QVERIFY2(lock.isHeld(), qPrintable(lock.error()));
    QProcess first;
    QProcess second;
    startGerar(first, {QStringLiteral("--ini"), ini});
    startGerar(second, {QStringLiteral("--ini"), ini});
    const bool oneEnded = QTest::qWaitFor(
        [&] { return first.state() == QProcess::NotRunning || second.state() == QProcess::NotRunning; }, 120000);
    const QString writtenWhileHeld =
        valueOnItsOwn(db.connection(), QStringLiteral("select count(*) from comissao_clie"));
    const bool winnerWaits = waitsForTableLock(db);
    QVERIFY(lock.release());
    QList<CommandResult> runs = {finishGerar(first), finishGerar(second)};
    QVERIFY(oneEnded);
    QVERIFY(winnerWaits);
    QVERIFY(!lock.expired());

    std::sort(runs.begin(), runs.end(),
              [](const CommandResult& a, const CommandResult& b) { return a.status < b.status; });
    QVERIFY2(runs[0].status == 0, qPrintable(runs[0].err));
    QVERIFY2(runs[1].status == 7, qPrintable(runs[1].err));
    QVERIFY2(runs[1].err.contains(QStringLiteral("Outra geração de comissões está gravando neste banco, no computador "
                                                 "127.0.0.1. Esta geração não gravou nada: tente de novo quando "
                                                 "aquela terminar.\n")),
             qPrintable(runs[1].err));
    QCOMPARE(writtenWhileHeld, QStringLiteral("0")); // the refused run had ended, and had written nothing
    QCOMPARE(duplicateRecords(db), QStringList());
    QCOMPARE(db.commissions(), m_oneRun);
    QVERIFY(!claimHeld(db));
    // Both runs have their entry in the log beside ERP.INI.
    QFile log(runLogPath(dir.path()));
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QString entries = QString::fromUtf8(log.readAll());
    QCOMPARE(entries.count(QStringLiteral("Resultado: concluída, todos os pedidos percorridos\r\n")), 1);
    QCOMPARE(entries.count(QStringLiteral("Resultado: recusada: Outra geração de comissões está gravando neste banco")),
             1);
}

// Killed with SIGKILL while it writes (each insert slowed down by a trigger, so that the
// kill comes halfway): nothing is let go by the program itself, yet the claim is free once
// the server sees the connection end, long before the claim's five-minute bound, and the next
// run writes the table a run alone leaves.
void TestConcurrentRuns::killedRunFreesTheDatabase() {
#ifdef Q_OS_WIN
    QSKIP("QProcess::kill() is TerminateProcess on Windows; the same check runs on Linux");
#endif
    ErpTestDatabase db;
    QVERIFY2(db.isReady() && db.run(raceNetwork()), qPrintable(db.error()));
    QVERIFY2(db.run(QStringLiteral("create trigger devagar before insert on comissao_clie for each row set @espera = "
                                   "sleep(0.02);")),
             qPrintable(db.error()));
    QTemporaryDir dir;
    const QString ini = writeSettings(dir.path(), db.connection());

    QProcess killed;
    startGerar(killed, {QStringLiteral("--ini"), ini});
    const bool writing = QTest::qWaitFor(
        [&] {
            return db.rows(QStringLiteral("select count(*) from comissao_clie")).value(0).toInt() >= 5 ||
                   killed.state() == QProcess::NotRunning;
        },
        120000);
    const bool heldWhileWriting = claimHeld(db);
    killed.kill();
    killed.waitForFinished();
    QVERIFY(writing);
    QVERIFY(heldWhileWriting);
    QCOMPARE(killed.exitStatus(), QProcess::CrashExit);
    const int writtenBeforeTheKill = db.rows(QStringLiteral("select count(*) from comissao_clie")).value(0).toInt();
    QVERIFY(writtenBeforeTheKill < m_oneRun.size());
    // Each order is one transaction: what the kill left is whole orders, each with every record
    // a run alone writes for it.
    QMap<QString, QStringList> ordersLeft;
    QMap<QString, QStringList> ordersOfOneRun;
    for (const QString& row : db.commissions())
        ordersLeft[row.section(u'|', 3, 3)] << row;
    for (const QString& row : m_oneRun)
        ordersOfOneRun[row.section(u'|', 3, 3)] << row;
    for (auto order = ordersLeft.cbegin(); order != ordersLeft.cend(); ++order)
        QCOMPARE(order.value(), ordersOfOneRun.value(order.key()));

    QElapsedTimer sinceTheKill;
    sinceTheKill.start();
    QVERIFY(QTest::qWaitFor([&] { return !claimHeld(db); }, 60000));
    qInfo("claim free %lld ms after the kill", sinceTheKill.elapsed());

    QVERIFY2(db.run(QStringLiteral("drop trigger devagar;")), qPrintable(db.error()));
    QProcess next;
    startGerar(next, {QStringLiteral("--ini"), ini});
    const CommandResult rerun = finishGerar(next);
    QVERIFY2(rerun.status == 0, qPrintable(rerun.err));
    QCOMPARE(duplicateRecords(db), QStringList());
    QCOMPARE(db.commissions(), m_oneRun);
}

QTEST_GUILESS_MAIN(TestConcurrentRuns)
#include "tst_concurrentruns.moc"
