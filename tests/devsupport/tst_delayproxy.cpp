// The relay that stands for the network in the tests: a connection through it works, and
// frozen it answers nothing while the connection stays open, so that a query ends only by the
// client library's read time-out, with the driver's error, and is answered again once thawed.
#include "database/MysqlConnection.h"
#include "devsupport/ConnectionFile.h"
#include "devsupport/DelayProxy.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

namespace {

// A QMYSQL connection through the relay, removed again when the object goes.
class RelayedSession {
public:
    RelayedSession(ConnectionSettings settings, int relayPort, const QString& options)
        : m_name(QUuid::createUuid().toString()) {
        settings.port = relayPort;
        m_db = addMysqlConnection(m_name, settings);
        m_db.setConnectOptions(options);
        m_opened = m_db.open();
    }
    ~RelayedSession() {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }
    bool opened() const { return m_opened; }
    QString failure() const { return m_db.lastError().text(); }
    // The first column of `sql`'s first row; the driver's error (databaseText) when it fails.
    QString answer(const QString& sql, bool& answered) {
        QSqlQuery query(m_db);
        answered = query.exec(sql) && query.next();
        return answered ? query.value(0).toString() : query.lastError().databaseText();
    }

private:
    QString m_name;
    QSqlDatabase m_db;
    bool m_opened = false;
};

ConnectionSettings server() {
    ConnectionSettings connection;
    QString error;
    readConnectionFile(qEnvironmentVariable("QUARVEL_TEST_DB_ENV"), connection, error);
    return connection;
}

} // namespace

class TestDelayProxy : public QObject {
    Q_OBJECT

private slots:
    void relaysWithDelay_data();
    void relaysWithDelay();
    void frozenRelayAnswersNothing();
};

void TestDelayProxy::relaysWithDelay_data() {
    QTest::addColumn<int>("delayMs");

    QTest::newRow("no delay") << 0;
    QTest::newRow("a few milliseconds each way") << 3;
}

void TestDelayProxy::relaysWithDelay() {
    QFETCH(int, delayMs);

    const ConnectionSettings connection = server();
    QVERIFY(!connection.host.isEmpty());
    DelayProxy relay(std::chrono::milliseconds(delayMs), connection.port);
    const int port = relay.startInBackground();
    QVERIFY2(port > 0, relay.error().c_str());

    RelayedSession session(connection, port, QString());
    QVERIFY2(session.opened(), qPrintable(session.failure()));
    bool answered = false;
    QCOMPARE(session.answer(QStringLiteral("select concat('through ', 'the relay')"), answered),
             QStringLiteral("through the relay"));
    QVERIFY(answered);
}

void TestDelayProxy::frozenRelayAnswersNothing() {
    const ConnectionSettings connection = server();
    QVERIFY(!connection.host.isEmpty());
    DelayProxy relay(std::chrono::nanoseconds(0), connection.port);
    const int port = relay.startInBackground();
    QVERIFY2(port > 0, relay.error().c_str());

    RelayedSession session(connection, port, QStringLiteral("MYSQL_OPT_READ_TIMEOUT=2"));
    QVERIFY2(session.opened(), qPrintable(session.failure()));
    bool answered = false;
    QCOMPARE(session.answer(QStringLiteral("select 1"), answered), QStringLiteral("1"));

    // The server answers at once, but nothing of it gets through: only the client library's
    // read time-out ends the wait, with its own message.
    relay.freeze();
    const QString failure = session.answer(QStringLiteral("select 2"), answered);
    QVERIFY(!answered);
    // The client library's words for its read time-out (CR_SERVER_LOST).
    QCOMPARE(failure, QStringLiteral("Lost connection to server during query"));

    // Thawed, the relay carries a new connection again.
    relay.thaw();
    RelayedSession after(connection, port, QStringLiteral("MYSQL_OPT_READ_TIMEOUT=2"));
    QVERIFY2(after.opened(), qPrintable(after.failure()));
    QCOMPARE(after.answer(QStringLiteral("select 3"), answered), QStringLiteral("3"));
}

QTEST_GUILESS_MAIN(TestDelayProxy)
#include "tst_delayproxy.moc"
