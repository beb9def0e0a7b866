// The end of a connection's work on the server from a second connection (ServerStatementStop):
// a connection running a statement or sitting idle is killed and gone before the stop returns;
// one already ended is told so; an id at another address than the run's is left alone; a stop
// that cannot log in says why. And the session knows its own connection as the stop aims at it.
#include "ErpTestDatabase.h"
#include "OwnConnection.h"

#include "database/DatabaseSession.h"
#include "database/ServerStatementStop.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include <atomic>
#include <future>
#include <memory>
#include <thread>

namespace {

// The process list's row of connection `id`, as "command|info"; empty when there is none.
QString processRow(ErpTestDatabase& db, qint64 id) {
    return db
        .rows(QStringLiteral("select command, coalesce(info, '') from information_schema.processlist where id = %1")
                  .arg(id))
        .value(0);
}

// The address the server sees connection `id` from.
QString hostOf(ErpTestDatabase& db, qint64 id) {
    return db.rows(QStringLiteral("select host from information_schema.processlist where id = %1").arg(id)).value(0);
}

// A connection of its own, on a thread of its own, that runs `sql` until it ends or is killed.
class Sleeper {
public:
    Sleeper(const ConnectionSettings& server, const QString& sql)
        : m_thread([this, server, sql] {
              OwnConnection connection(server);
              m_id = connection.id();
              m_started.set_value();
              m_result = connection.value(sql);
          }) {
        m_started.get_future().wait();
    }
    ~Sleeper() {
        if (m_thread.joinable())
            m_thread.join();
    }
    qint64 id() const { return m_id; }
    // What the statement answered, once it has ended.
    QString result() {
        if (m_thread.joinable())
            m_thread.join();
        return m_result;
    }

private:
    std::atomic<qint64> m_id{0};
    std::promise<void> m_started;
    QString m_result;
    std::thread m_thread;
};

} // namespace

class TestServerStatementStop : public QObject {
    Q_OBJECT

private slots:
    void stop_data();
    void stop();
    void stopWithoutConnection();
    void sessionKnowsItsConnection();
};

void TestServerStatementStop::stop_data() {
    QTest::addColumn<bool>("running");   // the target runs a statement; else it sits idle
    QTest::addColumn<bool>("ended");     // the target has ended before the stop
    QTest::addColumn<bool>("elsewhere"); // the stop is told another address than the target's
    QTest::addColumn<int>("result");     // ServerStatementStop::Result
    QTest::addColumn<bool>("leftThere"); // the target is still in the process list afterwards

    using Result = ServerStatementStop::Result;
    // clang-format off
    QTest::newRow("a statement running: killed, and gone") << true << false << false << int(Result::Stopped) << false;
    QTest::newRow("idle: killed, and gone") << false << false << false << int(Result::StoppedIdle) << false;
    QTest::newRow("already ended: nothing to kill") << false << true << false << int(Result::AlreadyGone) << false;
    QTest::newRow("the id at another address: left alone") << true << false << true << int(Result::NotOurs) << true;
    // clang-format on
}

void TestServerStatementStop::stop() {
    QFETCH(bool, running);
    QFETCH(bool, ended);
    QFETCH(bool, elsewhere);
    QFETCH(int, result);
    QFETCH(bool, leftThere);

    ErpTestDatabase db;
    QVERIFY2(db.isReady(), qPrintable(db.error()));
    const QString sleep = QStringLiteral("select sleep(60)");
    std::unique_ptr<Sleeper> sleeper;
    std::unique_ptr<OwnConnection> idle;
    qint64 id = 0;
    if (running) {
        sleeper = std::make_unique<Sleeper>(db.connection(), sleep);
        id = sleeper->id();
        QVERIFY(QTest::qWaitFor([&] { return processRow(db, id) == QStringLiteral("Query|") + sleep; }, 10000));
    } else {
        idle = std::make_unique<OwnConnection>(db.connection());
        QVERIFY2(idle->isOpen(), qPrintable(idle->error()));
        id = idle->id();
        if (ended) {
            idle->close();
            QVERIFY(QTest::qWaitFor([&] { return processRow(db, id).isEmpty(); }, 10000));
        }
    }
    ServerStatementStop::Target target{id, elsewhere ? QStringLiteral("192.0.2.1:3306") : hostOf(db, id)};

    const ServerStatementStop::Outcome outcome = ServerStatementStop(db.connection()).stop(target);
    QCOMPARE(int(outcome.result), result);
    QCOMPARE(outcome.connectionId, id);
    QCOMPARE(outcome.serverStatement, running && !elsewhere ? sleep : QString());
    QCOMPARE(outcome.connectionGone(), !leftThere);
    // Gone when the stop returns, not some time after.
    QCOMPARE(processRow(db, id).isEmpty(), !leftThere);
    if (elsewhere)
        QVERIFY2(outcome.failure.contains(QStringLiteral("192.0.2.1:3306")), qPrintable(outcome.failure));

    if (sleeper) {
        if (leftThere)
            db.run(QStringLiteral("kill %1;").arg(id));
        // A killed statement fails; it never ran its sixty seconds to their end.
        QVERIFY2(sleeper->result().startsWith(QStringLiteral("ERROR")), qPrintable(sleeper->result()));
    }
}

// The stop logs in as the run did; refused, it says why and leaves the connection as it was.
void TestServerStatementStop::stopWithoutConnection() {
    ErpTestDatabase db;
    QVERIFY2(db.isReady(), qPrintable(db.error()));
    OwnConnection target(db.connection());
    QVERIFY2(target.isOpen(), qPrintable(target.error()));
    const qint64 id = target.id();
    ConnectionSettings wrong = db.connection();
    wrong.password = QStringLiteral("senhaerrada");

    const ServerStatementStop::Outcome outcome = ServerStatementStop(wrong).stop({id, hostOf(db, id)});
    QCOMPARE(outcome.result, ServerStatementStop::Result::Failed);
    QVERIFY(!outcome.connectionGone());
    QVERIFY2(outcome.failure.startsWith(QStringLiteral("sem conexão para isso: ")), qPrintable(outcome.failure));
    QVERIFY2(outcome.failure.contains(QStringLiteral("Access denied")), qPrintable(outcome.failure));
    QVERIFY(!processRow(db, id).isEmpty());
    QCOMPARE(outcome.message(QStringLiteral("uma gravação de comissões")),
             QStringLiteral("a geração não conseguiu encerrar no servidor uma gravação de comissões (conexão %1): %2. "
                            "O servidor pode seguir executando-a até o fim, e até lá essa conexão mantém a posse do "
                            "banco e uma nova geração é recusada; para liberar o banco antes, encerre no servidor a "
                            "conexão %1 (KILL %1)")
                 .arg(id)
                 .arg(outcome.failure));
}

// Read once as the session opens, while the connection still answers.
void TestServerStatementStop::sessionKnowsItsConnection() {
    ErpTestDatabase db;
    QVERIFY2(db.isReady(), qPrintable(db.error()));
    DatabaseSession session;
    session.prepare(db.connection());
    QVERIFY(session.open());
    qint64 id = 0;
    session.lookup(QStringLiteral("select connection_id()"), [&](QSqlQuery& query) {
        QVERIFY(query.next());
        id = query.value(0).toLongLong();
    });
    QVERIFY(id > 0);
    QCOMPARE(session.serverConnection().id, id);
    QCOMPARE(session.serverConnection().host, hostOf(db, id));
    QVERIFY(!session.abandonedOnServer());
    session.close();
    QCOMPARE(session.serverConnection().id, id);
}

QTEST_GUILESS_MAIN(TestServerStatementStop)
#include "tst_serverstatementstop.moc"
