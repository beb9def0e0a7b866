// quarvel-gerar as a process when the network stops answering (the relay frozen, Linux only)
// or a statement outlasts TEMPO_LIMITE: it ends by itself, exit 3 before the walk and 5
// during it, with the message that names the limit on standard error and in the log; no
// member is half written, and the run after it leaves what an undisturbed run leaves. A
// statement the server still runs when the run gives up (held back by another session's lock)
// is ended there before the run reports: nothing of it commits afterwards and a rerun at once
// is not refused; where the stop cannot reach the server, the run says so.
#include "ErpTestDatabase.h"
#include "GerarProcess.h"
#include "ServerSessions.h"
#include "SilenceNetwork.h"
#include "TableLock.h"
#include "devsupport/DelayProxy.h"

#include "database/ServerSilence.h"
#include "database/ServerStatementStop.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The test ERP.INI in `dir` for `connection`'s database reached through `port`, TEMPO_LIMITE
// `limit`; its path.
QString settings(const QTemporaryDir& dir, ConnectionSettings connection, int port, int limit) {
    connection.port = port;
    return writeSettings(dir.path(), connection, {QStringLiteral("TEMPO_LIMITE=%1").arg(limit)});
}

// An undisturbed quarvel-gerar on `connection`'s database; its exit status.
int undisturbedStatus(const ConnectionSettings& connection, int limit) {
    QTemporaryDir dir;
    return runGerar({QStringLiteral("--ini"), settings(dir, connection, connection.port, limit)}).status;
}

// The connection a run's line "No servidor: …" names, stopped ("… (conexão N, KILL CONNECTION)
// …") or found gone already ("a conexão N da geração já não estava no servidor": the server
// drops a wait on a table lock by itself); 0 when there is none.
qint64 stoppedConnection(const QString& err) {
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("No servidor: .*(?:\\(conexão|a conexão) (\\d+)")).match(err);
    return match.hasMatch() ? match.captured(1).toLongLong() : 0;
}

// The run's records with their codes, which a record written again changes.
QString recordCodes(ErpTestDatabase& db) {
    return db.rows(QStringLiteral("select coalesce(group_concat(codigo order by codigo), '') from comissao_clie"))
        .value(0);
}

// The line of `err` that says why the run stopped: `road`, then, when the silence met the run
// inside an order's write, the order (and the member, when it met one of its statements) with
// what it was writing, then the silence's own words. Empty when no line says so.
QString endingLine(const QString& err, const QString& road, const QString& silence) {
    const QRegularExpression line(
        QStringLiteral("^%1(Pedido \\d+(, membro \\d+ \\((PEDIDO|BONIFICACAO)\\))?: [^:]+: )?%2$")
            .arg(QRegularExpression::escape(road), QRegularExpression::escape(silence)),
        QRegularExpression::MultilineOption);
    return line.match(err).captured(0);
}
} // namespace

class TestGerarSilence : public QObject {
    Q_OBJECT

private slots:
    void frozen_data();
    void frozen();
    void heldOnServer_data();
    void heldOnServer();
};

void TestGerarSilence::frozen_data() {
    QTest::addColumn<bool>("midWalk"); // frozen while member 50's first record is written; else from the start
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("road"); // what standard error says before the message
    // How the line on what the run left on the server starts; empty: there is none.
    QTest::addColumn<QString>("stopLine");

    // The stop goes through the frozen relay too: it cannot log in.
    QTest::newRow("frozen mid-walk: a failed statement, 5, the stop cannot reach the server")
        << true << 5 << "A geração parou: "
        << "No servidor: a geração não conseguiu encerrar no servidor uma gravação de comissões (conexão ";
    QTest::newRow("frozen before connecting: no connection, 3, nothing to stop")
        << false << 3 << "Sem conexão com o servidor: " << QString();
}

void TestGerarSilence::frozen() {
    QFETCH(bool, midWalk);
    QFETCH(int, status);
    QFETCH(QString, road);
    QFETCH(QString, stopLine);

    ErpTestDatabase clean;
    QVERIFY2(clean.isReady() && clean.run(silenceNetwork()), qPrintable(clean.error()));
    QCOMPARE(undisturbedStatus(clean.connection(), 300), 0);
    const QStringList expected = clean.commissions();
    QCOMPARE(expected.size(), 15);

    ErpTestDatabase db;
    // Member 50's insert waits a second on the server: time for the test to see it there.
    QVERIFY2(db.isReady() && db.run(silenceNetwork() + slowInsert(1)), qPrintable(db.error()));
    auto relay = std::make_unique<DelayProxy>(std::chrono::nanoseconds(0), db.connection().port);
    const int port = relay->startInBackground();
    QVERIFY2(port > 0, relay->error().c_str());
    if (!midWalk)
        relay->freeze();
    const int limit = 3;
    QTemporaryDir dir;
    QProcess gerar;
    startGerar(gerar, {QStringLiteral("--ini"), settings(dir, db.connection(), port, limit)});
    if (midWalk) {
        const QString sleeping = QStringLiteral("select count(*) from information_schema.processlist where db = '%1' "
                                                "and state = 'User sleep'")
                                     .arg(db.connection().database);
        QVERIFY(QTest::qWaitFor([&] { return db.rows(sleeping).value(0) != QLatin1String("0"); }, 60000));
        relay->freeze();
    }
    const CommandResult result = finishGerar(gerar);
    QVERIFY2(result.status == status, qPrintable(result.err));
    const QString ending = endingLine(result.err, road, serverSilenceMessage(limit));
    QVERIFY2(!ending.isEmpty(), qPrintable(result.err));
    // Only a run stopped in the walk names where it stopped.
    QCOMPARE(ending.startsWith(road + QStringLiteral("Pedido 1")), midWalk);
    const QString log = readRunLog(dir.path());
    QVERIFY2(log.contains(serverSilenceMessage(limit)), qPrintable(log));
    if (stopLine.isEmpty()) {
        QVERIFY2(!result.err.contains(QStringLiteral("No servidor:")), qPrintable(result.err));
        QVERIFY2(!log.contains(QStringLiteral("No servidor:")), qPrintable(log));
    } else {
        // Right under why the run stopped: the run's own message comes first, whole.
        QVERIFY2(result.err.contains(ending + u'\n' + stopLine), qPrintable(result.err));
        QVERIFY2(result.err.contains(QStringLiteral("): sem conexão para isso: ")), qPrintable(result.err));
        QVERIFY2(log.contains(u'\n' + stopLine), qPrintable(log));
    }

    // The server's side ends with the relay: whole records only, and the run after it puts
    // everything right.
    relay.reset();
    QVERIFY(serverIsIdle(db));
    const QStringList left = db.commissions();
    QVERIFY2(onlyWholeRecords(left, expected), qPrintable(left.join(u'\n')));
    QVERIFY(db.run(fastInsert()));
    QCOMPARE(undisturbedStatus(db.connection(), limit), 0);
    QCOMPARE(db.commissions(), expected);
}

void TestGerarSilence::heldOnServer_data() {
    QTest::addColumn<QString>("held");  // a table locked for writing, or "rows": comissao_clie's rows locked
    QTest::addColumn<int>("limit");     // TEMPO_LIMITE
    QTest::addColumn<int>("status");    // the run's exit status, and its rerun's under the same lock
    QTest::addColumn<QString>("road");  // what standard error says before the message
    QTest::addColumn<QString>("cut");   // what the run gave up waiting for, in the operator's words
    QTest::addColumn<bool>("paidOnce"); // a run has paid the period before: its records are there
    // The server may end the statement itself first: a wait for a table's metadata lock looks
    // every second whether its client is still there. A row lock's wait does not.
    QTest::addColumn<bool>("mayEndFirst");

    // clang-format off
    QTest::newRow("the order selection behind LOCK TABLES pedido: no connection, 3")
        << "pedido" << 2 << 3 << "Sem conexão com o servidor: " << "a seleção dos pedidos do período" << false
        << true;
    // Longer than the claim's check interval (5 s): the run asks for its claim before the next
    // statement, on the connection the client library dropped, and must still tell the time-out.
    QTest::newRow("a batch read behind LOCK TABLES nivel_comissao: a failed statement, 5, not a lost connection")
        << "nivel_comissao" << 6 << 5 << "A geração parou: " << "uma leitura do lote de pedidos" << false << true;
    QTest::newRow("a batch's writes behind rows locked FOR UPDATE: a failed statement, 5")
        << "rows" << 2 << 5 << "A geração parou: " << "uma gravação de comissões" << true << false;
    // clang-format on
}

// Another session holds what the run's statement needs, longer than TEMPO_LIMITE: the client
// library gives up, and the server would go on with the statement once the lock is let go (a
// batch's writes committing after the run reported) and keep the run's claim meanwhile. The run
// ends it there first: when the run reports, its connection is gone from the server, a rerun at
// once is not refused, and once the lock goes nothing of the cut run commits.
void TestGerarSilence::heldOnServer() {
    QFETCH(QString, held);
    QFETCH(int, limit);
    QFETCH(int, status);
    QFETCH(QString, road);
    QFETCH(QString, cut);
    QFETCH(bool, paidOnce);
    QFETCH(bool, mayEndFirst);

    ErpTestDatabase clean;
    QVERIFY2(clean.isReady() && clean.run(silenceNetwork()), qPrintable(clean.error()));
    QCOMPARE(undisturbedStatus(clean.connection(), 300), 0);
    const QStringList expected = clean.commissions();

    ErpTestDatabase db;
    QVERIFY2(db.isReady() && db.run(silenceNetwork()), qPrintable(db.error()));
    if (paidOnce)
        QCOMPARE(undisturbedStatus(db.connection(), 300), 0);
    const QString codes = recordCodes(db);
    std::unique_ptr<TableLock> tableLock;
    if (held == QLatin1String("rows")) {
        QVERIFY2(db.run(QStringLiteral("begin;\nselect * from comissao_clie for update;")), qPrintable(db.error()));
    } else {
        tableLock = std::make_unique<TableLock>(db, held, 120);
        QVERIFY2(tableLock->isHeld(), qPrintable(tableLock->error()));
    }
    QTemporaryDir dir;
    const QString ini = settings(dir, db.connection(), db.connection().port, limit);

    for (const char* which : {"the run", "its rerun at once"}) {
        const CommandResult result = runGerar({QStringLiteral("--ini"), ini});
        QVERIFY2(result.status == status, qPrintable(QStringLiteral("%1: %2").arg(which, result.err)));
        const qint64 id = stoppedConnection(result.err);
        QVERIFY2(id > 0, qPrintable(result.err));
        ServerStatementStop::Outcome stopped;
        stopped.result = ServerStatementStop::Result::Stopped;
        stopped.connectionId = id;
        QString stopLine = QStringLiteral("No servidor: ") + stopped.message(cut);
        const QString ending = endingLine(result.err, road, serverSilenceMessage(limit)) + u'\n';
        QVERIFY2(ending.size() > 1, qPrintable(result.err));
        if (mayEndFirst && !result.err.contains(ending + stopLine + u'\n')) {
            stopped.result = ServerStatementStop::Result::AlreadyGone;
            stopLine = QStringLiteral("No servidor: ") + stopped.message(cut);
        }
        QVERIFY2(result.err.contains(ending + stopLine + u'\n'), qPrintable(result.err));
        QVERIFY2(!result.err.contains(QStringLiteral("perdeu a conexão")), qPrintable(result.err));
        QVERIFY2(readRunLog(dir.path()).contains(u'\n' + stopLine + u'\n'), qPrintable(readRunLog(dir.path())));
        // Gone when the run reported, not once the lock goes.
        QCOMPARE(db.rows(QStringLiteral("select count(*) from information_schema.processlist where id = %1").arg(id)),
                 QStringList{QStringLiteral("0")});
    }

    // The lock goes: a statement left running would now write.
    if (tableLock)
        QVERIFY(tableLock->release());
    else
        QVERIFY2(db.run(QStringLiteral("rollback;")), qPrintable(db.error()));
    QVERIFY(serverIsIdle(db));
    QCOMPARE(recordCodes(db), codes);
    QCOMPARE(db.commissions(), paidOnce ? expected : QStringList());
    QCOMPARE(undisturbedStatus(db.connection(), 300), 0);
    QCOMPARE(db.commissions(), expected);
}

QTEST_GUILESS_MAIN(TestGerarSilence)
#include "tst_gerarsilence.moc"
