// The run's claim against the real server: of two runs that take an ERP database at the same
// moment exactly one gets it and the other is told who holds it, under either isolation level
// a run may meet; a run that ends, is killed or sits past the bound frees the database; the
// table kept on cluster nodes (exercised here on the single server) is taken, renewed,
// expires and is let go as a cluster needs, and a user that may not create it is told how.
#include "ErpTestDatabase.h"
#include "OwnConnection.h"

#include "claim/RunClaim.h"
#include "claim/TableClaim.h"
#include "core/Errors.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

using Mechanism = RunClaim::Mechanism;
Q_DECLARE_METATYPE(RunClaim::Mechanism)

namespace {

RunIdentity identity(const QString& computer, const QString& program = QStringLiteral("quarvel-gerar")) {
    return RunIdentity{program, computer};
}

std::optional<RunHolder> holderOf(RunClaim::Outcome outcome) {
    if (outcome.taken)
        return std::nullopt;
    return outcome.holder;
}

// One of two runs racing for the database, on a thread of its own as a run on another
// computer would be.
struct RaceSide {
    RunIdentity identity;
    qint64 connectionId = 0;
    bool taken = false;
    RunHolder holder;
    QString error;
};

// Where the two sides of a race wait for each other. std::latch once left this test asleep
// under wine (the MinGW runtime's latch waits through its own atomic-wait fallback); a mutex and
// a condition variable wait plainly.
class Meeting {
public:
    explicit Meeting(int count) : m_count(count) {}
    void count_down() {
        std::lock_guard lock(m_mutex);
        if (--m_count == 0)
            m_allHere.notify_all();
    }
    void arrive_and_wait() {
        std::unique_lock lock(m_mutex);
        if (--m_count == 0)
            m_allHere.notify_all();
        m_allHere.wait(lock, [this] { return m_count <= 0; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_allHere;
    int m_count;
};

void race(const ConnectionSettings& server, const QString& isolation, Mechanism mechanism, Meeting& start,
          Meeting& done, RaceSide& side) {
    bool started = false;
    bool finished = false;
    try {
        OwnConnection connection(server);
        if (!connection.isOpen())
            throw AppError(connection.error());
        QSqlQuery query(connection.db());
        if (!query.exec(QStringLiteral("SET SESSION TRANSACTION ISOLATION LEVEL ") + isolation))
            throw AppError(query.lastError().text());
        side.connectionId = connection.id();
        // The lock's side asks the server which mechanism fits, as a run does.
        std::optional<RunClaim> claim;
        if (mechanism == Mechanism::ServerLock)
            claim.emplace(connection.db(), side.identity);
        else
            claim.emplace(connection.db(), side.identity, mechanism);
        if (claim->mechanism() != mechanism)
            throw AppError(QStringLiteral("wrong mechanism"));
        started = true;
        start.arrive_and_wait();
        const RunClaim::Outcome outcome = claim->take();
        side.taken = outcome.taken;
        side.holder = outcome.holder;
        // The winner holds on until the loser has seen it.
        finished = true;
        done.arrive_and_wait();
        claim->release();
    } catch (const AppError& error) {
        side.error = error.message();
    }
    if (!started)
        start.count_down();
    if (!finished)
        done.count_down();
}

// A user of the test's own on 127.0.0.1 with only `grants` on the test's database.
bool createUser(ErpTestDatabase& db, const QString& user, const QString& grants) {
    const QString account = QStringLiteral("'%1'@'127.0.0.1'").arg(user);
    return db.run(QStringLiteral("drop user if exists %1;\ncreate user %1 identified by 'senha';\ngrant %2 on %3.* "
                                 "to %1;\n")
                      .arg(account, grants, db.connection().database));
}

ConnectionSettings asUser(const ErpTestDatabase& db, const QString& user) {
    ConnectionSettings settings = db.connection();
    settings.user = user;
    settings.password = QStringLiteral("senha");
    return settings;
}

// Makes the claim row look as if its holder had stopped renewing it an hour ago.
bool ageClaimRow(ErpTestDatabase& db) {
    return db.run(QStringLiteral("update quarvel_execucao set renovacao = now() - interval 1 hour;"));
}

void addMechanismRows() {
    QTest::addColumn<Mechanism>("mechanism");
    QTest::newRow("server lock") << Mechanism::ServerLock;
    QTest::newRow("claim table") << Mechanism::ClaimTable;
}

} // namespace

class TestRunClaim : public QObject {
    Q_OBJECT

private slots:
    void twoRunsAtOnce_data();
    void twoRunsAtOnce();
    void takeHolderRelease_data();
    void takeHolderRelease();
    void oneClaimPerDatabase_data();
    void oneClaimPerDatabase();
    void endedRunFreesTheLockAtOnce_data();
    void endedRunFreesTheLockAtOnce();
    void killedRunFreesTheTableAfterTheBound();
    void reconnectedHolderHasLostTheLock();
    void idleHolderLosesTheClaimAfterTheBound_data();
    void idleHolderLosesTheClaimAfterTheBound();
    void renewalKeepsTheTableClaim();
    void holderUnseenWithoutProcessPrivilege();
    void userThatMayNotCreateTheTable();
    void tableOfAnOlderProgram_data();
    void tableOfAnOlderProgram();
};

void TestRunClaim::twoRunsAtOnce_data() {
    QTest::addColumn<Mechanism>("mechanism");
    QTest::addColumn<QString>("isolation");
    for (const char* isolation : {"READ COMMITTED", "REPEATABLE READ"}) {
        QTest::addRow("server lock, %s", isolation) << Mechanism::ServerLock << QString::fromLatin1(isolation);
        QTest::addRow("claim table, %s", isolation) << Mechanism::ClaimTable << QString::fromLatin1(isolation);
    }
}

// Trials of two runs let go at the same instant; the table's first trial also races to create
// the table.
void TestRunClaim::twoRunsAtOnce() {
    QFETCH(Mechanism, mechanism);
    QFETCH(QString, isolation);

    ErpTestDatabase db;
    QVERIFY2(db.isReady(), qPrintable(db.error()));
    for (int trial = 0; trial < 6; ++trial) {
        RaceSide sides[2];
        sides[0].identity = identity(QStringLiteral("PC-A"));
        sides[1].identity = identity(QStringLiteral("PC-B"), QStringLiteral("QuarvelAutomatico"));
        Meeting start(2);
        Meeting done(2);
        std::thread first(race, db.connection(), isolation, mechanism, std::ref(start), std::ref(done),
                          std::ref(sides[0]));
        std::thread second(race, db.connection(), isolation, mechanism, std::ref(start), std::ref(done),
                           std::ref(sides[1]));
        first.join();
        second.join();

        const QString where = QStringLiteral("trial %1: ").arg(trial);
        QVERIFY2(sides[0].error.isEmpty(), qPrintable(where + sides[0].error));
        QVERIFY2(sides[1].error.isEmpty(), qPrintable(where + sides[1].error));
        QVERIFY2(sides[0].taken != sides[1].taken, qPrintable(where + "not exactly one run took the database"));
        const RaceSide& winner = sides[0].taken ? sides[0] : sides[1];
        const RunHolder& seen = (sides[0].taken ? sides[1] : sides[0]).holder;
        if (mechanism == Mechanism::ServerLock) {
            // The same database user: the loser sees the winner's connection and its address.
            QCOMPARE(seen.connectionId, winner.connectionId);
            QCOMPARE(seen.refusalMessage(),
                     QStringLiteral("Outra geração de comissões está gravando neste banco, no computador 127.0.0.1."));
        } else {
            QVERIFY2(seen.since.isValid(), qPrintable(where + seen.refusalMessage()));
            QCOMPARE(seen.refusalMessage(),
                     QStringLiteral("Outra geração de comissões está gravando neste banco desde ") +
                         seen.since.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) +
                         QStringLiteral(", no computador ") + winner.identity.computer + QStringLiteral(" (") +
                         winner.identity.program + QStringLiteral(")."));
        }
    }
    if (mechanism == Mechanism::ClaimTable)
        QCOMPARE(db.rows(QStringLiteral("select count(*) from quarvel_execucao")), QStringList{"0"});
}

// A run takes the database; the set-up check sees it, taking nothing; a second run is refused
// until the first lets go, and the first's session gets its wait_timeout back.
void TestRunClaim::takeHolderRelease_data() {
    addMechanismRows();
}

void TestRunClaim::takeHolderRelease() {
    QFETCH(Mechanism, mechanism);

    ErpTestDatabase db;
    QVERIFY2(db.isReady(), qPrintable(db.error()));
    OwnConnection first(db.connection());
    OwnConnection second(db.connection());
    OwnConnection check(db.connection());
    QVERIFY2(first.isOpen() && second.isOpen() && check.isOpen(), qPrintable(first.error() + second.error()));
    QCOMPARE(RunClaim::mechanismOf(first.db()), Mechanism::ServerLock);

    RunClaim firstClaim(first.db(), identity(QStringLiteral("PC-01")), mechanism);
    RunClaim secondClaim(second.db(), identity(QStringLiteral("PC-02")), mechanism);
    RunClaim checkClaim(check.db(), identity(QStringLiteral("PC-03")), mechanism);
    QVERIFY(!checkClaim.currentHolder());
    const QString waitTimeout = first.value(QStringLiteral("SELECT @@SESSION.wait_timeout"));

    QVERIFY(firstClaim.take().taken);
    QVERIFY(firstClaim.isTaken());
    QVERIFY(firstClaim.stillHeld());
    QCOMPARE(first.value(QStringLiteral("SELECT @@SESSION.wait_timeout")),
             QString::number(RunClaim::DefaultBoundSeconds));
    // Taking again keeps the one claim: a single release lets it go below.
    QVERIFY(firstClaim.take().taken);

    const std::optional<RunHolder> now = checkClaim.currentHolder();
    QVERIFY(now);
    const std::optional<RunHolder> refused = holderOf(secondClaim.take());
    QVERIFY(refused);
    QVERIFY(!secondClaim.isTaken());
    QVERIFY(!secondClaim.stillHeld());
    if (mechanism == Mechanism::ServerLock) {
        QCOMPARE(now->connectionId, first.id());
        QCOMPARE(now->runningNowMessage(),
                 QStringLiteral("Uma geração de comissões está gravando neste banco agora, no computador 127.0.0.1."));
    } else {
        QCOMPARE(now->computer, QStringLiteral("PC-01"));
        QCOMPARE(now->program, QStringLiteral("quarvel-gerar"));
        QVERIFY(now->since.isValid());
    }
    // The check and the refused run describe the same holder.
    QCOMPARE(refused->computer, now->computer);
    QCOMPARE(refused->program, now->program);
    QCOMPARE(refused->since, now->since);
    QCOMPARE(refused->connectionId, now->connectionId);

    firstClaim.release();
    QVERIFY(!firstClaim.isTaken());
    QVERIFY(!firstClaim.stillHeld());
    QCOMPARE(first.value(QStringLiteral("SELECT @@SESSION.wait_timeout")), waitTimeout);
    QVERIFY(!checkClaim.currentHolder());
    QVERIFY(secondClaim.take().taken);
    QVERIFY(secondClaim.stillHeld());
    QVERIFY(!firstClaim.take().taken);
    secondClaim.release();
}

// The lock is per database: a run on another database of the same server is not held back.
void TestRunClaim::oneClaimPerDatabase_data() {
    addMechanismRows();
}

void TestRunClaim::oneClaimPerDatabase() {
    QFETCH(Mechanism, mechanism);

    ErpTestDatabase one;
    ErpTestDatabase other;
    QVERIFY2(one.isReady() && other.isReady(), qPrintable(one.error() + other.error()));
    OwnConnection first(one.connection());
    OwnConnection second(other.connection());
    RunClaim firstClaim(first.db(), identity(QStringLiteral("PC-01")), mechanism);
    RunClaim secondClaim(second.db(), identity(QStringLiteral("PC-02")), mechanism);
    QVERIFY(firstClaim.take().taken);
    QVERIFY(secondClaim.take().taken);
}

void TestRunClaim::endedRunFreesTheLockAtOnce_data() {
    QTest::addColumn<bool>("killed");
    QTest::newRow("connection closed") << false;
    QTest::newRow("connection killed, as a crashed run") << true;
}

// The server lets go of the lock with its connection, long before the bound.
void TestRunClaim::endedRunFreesTheLockAtOnce() {
    QFETCH(bool, killed);

    ErpTestDatabase db;
    QVERIFY2(db.isReady(), qPrintable(db.error()));
    OwnConnection first(db.connection());
    OwnConnection second(db.connection());
    RunClaim firstClaim(first.db(), identity(QStringLiteral("PC-01")));
    RunClaim secondClaim(second.db(), identity(QStringLiteral("PC-02")));
    QVERIFY(firstClaim.take().taken);
    QVERIFY(!secondClaim.take().taken);

    if (killed) {
        QVERIFY(db.run(QStringLiteral("kill connection %1;").arg(first.id())));
        QVERIFY(!firstClaim.stillHeld());
    } else {
        first.close();
    }
    // The server ends a connection on a thread of its own; the bound is minutes away.
    QTRY_VERIFY_WITH_TIMEOUT(secondClaim.take().taken, 20000);
    QVERIFY(secondClaim.stillHeld());
}

// On a cluster node the row outlives its run's connection; the bound frees it.
void TestRunClaim::killedRunFreesTheTableAfterTheBound() {
    ErpTestDatabase db;
    QVERIFY2(db.isReady(), qPrintable(db.error()));
    OwnConnection first(db.connection());
    OwnConnection second(db.connection());
    RunClaim firstClaim(first.db(), identity(QStringLiteral("PC-01")), Mechanism::ClaimTable);
    RunClaim secondClaim(second.db(), identity(QStringLiteral("PC-02")), Mechanism::ClaimTable);
    QVERIFY(firstClaim.take().taken);
    QVERIFY(db.run(QStringLiteral("kill connection %1;").arg(first.id())));
    QVERIFY(!firstClaim.stillHeld());

    QCOMPARE(holderOf(secondClaim.take())->computer, QStringLiteral("PC-01"));
    QVERIFY(ageClaimRow(db));
    QVERIFY(!secondClaim.currentHolder());
    QVERIFY(secondClaim.take().taken);
    QCOMPARE(db.rows(QStringLiteral("select computador, programa from quarvel_execucao")),
             QStringList{"PC-02|quarvel-gerar"});
}

// A client that reconnects on its own after its connection was killed holds no lock any more,
// though its statements work again: the claim must not take the new connection for the old.
void TestRunClaim::reconnectedHolderHasLostTheLock() {
    ErpTestDatabase db;
    QVERIFY2(db.isReady(), qPrintable(db.error()));
    OwnConnection first(db.connection(), QStringLiteral("MYSQL_OPT_RECONNECT=1"));
    OwnConnection second(db.connection());
    RunClaim firstClaim(first.db(), identity(QStringLiteral("PC-01")));
    RunClaim secondClaim(second.db(), identity(QStringLiteral("PC-02")));
    QVERIFY(firstClaim.take().taken);
    const qint64 killed = first.id();
    QVERIFY(db.run(QStringLiteral("kill connection %1;").arg(killed)));
    QTRY_VERIFY_WITH_TIMEOUT(secondClaim.take().taken, 20000);
    QVERIFY(!firstClaim.stillHeld());
    QVERIFY(first.id() != killed); // the client did reconnect
}

void TestRunClaim::idleHolderLosesTheClaimAfterTheBound_data() {
    addMechanismRows();
}

// A run that shows a message box sends nothing; past the bound the server drops its
// connection, another run takes the database, and the first learns it has lost the claim.
void TestRunClaim::idleHolderLosesTheClaimAfterTheBound() {
    QFETCH(Mechanism, mechanism);
    const int bound = 2;

    ErpTestDatabase db;
    QVERIFY2(db.isReady(), qPrintable(db.error()));
    OwnConnection first(db.connection());
    OwnConnection second(db.connection());
    RunClaim firstClaim(first.db(), identity(QStringLiteral("PC-01")), mechanism, bound);
    RunClaim secondClaim(second.db(), identity(QStringLiteral("PC-02")), mechanism, bound);
    QVERIFY(firstClaim.take().taken);

    QTRY_VERIFY_WITH_TIMEOUT(secondClaim.take().taken, 30000);
    QVERIFY(!firstClaim.stillHeld());
    QVERIFY(firstClaim.isTaken());
    firstClaim.release(); // nothing to let go: the connection is gone
    QVERIFY(secondClaim.stillHeld());
    const std::optional<RunHolder> now = secondClaim.currentHolder();
    QVERIFY(now);
    if (mechanism == Mechanism::ServerLock)
        QCOMPARE(now->connectionId, second.id());
    else
        QCOMPARE(now->computer, QStringLiteral("PC-02"));
}

// A renewal keeps a claim whose row would otherwise have expired; once another run has taken
// the row over, the first one's renewal fails and writes nothing.
void TestRunClaim::renewalKeepsTheTableClaim() {
    ErpTestDatabase db;
    QVERIFY2(db.isReady(), qPrintable(db.error()));
    OwnConnection first(db.connection());
    OwnConnection second(db.connection());
    RunClaim firstClaim(first.db(), identity(QStringLiteral("PC-01")), Mechanism::ClaimTable);
    RunClaim secondClaim(second.db(), identity(QStringLiteral("PC-02")), Mechanism::ClaimTable);
    QVERIFY(firstClaim.take().taken);
    QVERIFY(firstClaim.stillHeld()); // a renewal within the same second as the take

    QVERIFY(ageClaimRow(db));
    QVERIFY(firstClaim.stillHeld());
    QCOMPARE(holderOf(secondClaim.take())->computer, QStringLiteral("PC-01"));

    QVERIFY(ageClaimRow(db));
    QVERIFY(secondClaim.take().taken);
    const QStringList taken = db.rows(QStringLiteral("select computador, inicio, renovacao from quarvel_execucao"));
    QVERIFY(!firstClaim.stillHeld());
    firstClaim.release(); // its row is no longer its own: it stays
    QCOMPARE(db.rows(QStringLiteral("select computador, inicio, renovacao from quarvel_execucao")), taken);
    QVERIFY(secondClaim.stillHeld());
    secondClaim.release();
    QCOMPARE(db.rows(QStringLiteral("select count(*) from quarvel_execucao")), QStringList{"0"});
}

// A user without PROCESS sees only its own connections: the holder is named by its connection.
void TestRunClaim::holderUnseenWithoutProcessPrivilege() {
    ErpTestDatabase db;
    QVERIFY2(db.isReady(), qPrintable(db.error()));
    QVERIFY2(createUser(db, QStringLiteral("claim_reader"), QStringLiteral("select")), qPrintable(db.error()));
    OwnConnection first(db.connection());
    OwnConnection second(asUser(db, QStringLiteral("claim_reader")));
    QVERIFY2(second.isOpen(), qPrintable(second.error()));
    RunClaim firstClaim(first.db(), identity(QStringLiteral("PC-01")));
    RunClaim secondClaim(second.db(), identity(QStringLiteral("PC-02")));
    QVERIFY(firstClaim.take().taken);
    const std::optional<RunHolder> refused = holderOf(secondClaim.take());
    QVERIFY(refused);
    QCOMPARE(refused->refusalMessage(),
             QStringLiteral("Outra geração de comissões está gravando neste banco, pela conexão %1 do servidor.")
                 .arg(first.id()));
    db.run(QStringLiteral("drop user if exists 'claim_reader'@'127.0.0.1';"));
}

// On a cluster node a user that may not create the table is told the statement to run and
// writes nothing; once the table is there, the same user takes the claim.
void TestRunClaim::userThatMayNotCreateTheTable() {
    ErpTestDatabase db;
    QVERIFY2(db.isReady(), qPrintable(db.error()));
    QVERIFY2(createUser(db, QStringLiteral("claim_writer"), QStringLiteral("select, insert, update, delete")),
             qPrintable(db.error()));
    OwnConnection run(asUser(db, QStringLiteral("claim_writer")));
    QVERIFY2(run.isOpen(), qPrintable(run.error()));
    RunClaim claim(run.db(), identity(QStringLiteral("PC-01")), Mechanism::ClaimTable);

    QString message;
    try {
        claim.take();
    } catch (const DatabaseError& error) {
        message = error.message();
    }
    QCOMPARE(message.section(QStringLiteral("\nMensagem do servidor: "), 0, 0),
             QStringLiteral("O usuário do banco não pode criar a tabela quarvel_execucao, com que a geração de "
                            "comissões garante, num cluster, que só uma geração grave no banco por vez; nada foi "
                            "gravado. Peça ao administrador do banco que a crie com:\n") +
                 TableClaim::createStatement() + QLatin1Char(';'));
    QVERIFY2(message.contains(QStringLiteral("CREATE command denied")), qPrintable(message));
    QVERIFY(!claim.isTaken());
    QVERIFY(!claim.currentHolder());
    QCOMPARE(db.rows(QStringLiteral("select count(*) from information_schema.tables where table_schema = database() "
                                    "and table_name = 'quarvel_execucao'")),
             QStringList{"0"});

    // The statement as given, run by the administrator.
    QSqlQuery admin(db.admin());
    QVERIFY2(admin.exec(TableClaim::createStatement()), qPrintable(admin.lastError().text()));
    QVERIFY(claim.take().taken);
    QVERIFY(claim.stillHeld());
    claim.release();
    db.run(QStringLiteral("drop user if exists 'claim_writer'@'127.0.0.1';"));
}

void TestRunClaim::tableOfAnOlderProgram_data() {
    QTest::addColumn<QString>("grants");
    QTest::addColumn<QString>("olderColumns"); // what the older program's table has beyond the first six
    QTest::addColumn<QString>("nodeColumns");  // how many of the node's three it has after the take
    const QString addressed = QStringLiteral(", no_cluster varchar(255) not null default '', conexao bigint unsigned "
                                             "not null default 0");
    QTest::newRow("without the node's columns, a user that may alter it: they are added")
        << "all privileges" << QString() << "3";
    QTest::newRow("without the node's columns, a user that may not: the holder's node is read as unknown")
        << "select, insert, update, delete" << QString() << "0";
    QTest::newRow("with the node's address, a user that may alter it: the node's member is added")
        << "all privileges" << addressed << "3";
    QTest::newRow("with the node's address, a user that may not: the address is kept as it was")
        << "select, insert, update, delete" << addressed << "2";
}

// A database where an older program made quarvel_execucao, without the columns of the node or
// with its address alone, and one of its runs holds it now: the run is refused and named, the
// table gains the columns where the user may add them, and once the holder is gone the run
// takes it either way.
void TestRunClaim::tableOfAnOlderProgram() {
    QFETCH(QString, grants);
    QFETCH(QString, olderColumns);
    QFETCH(QString, nodeColumns);
    ErpTestDatabase db;
    QVERIFY2(db.isReady(), qPrintable(db.error()));
    QVERIFY2(db.run(QStringLiteral(
                        "create table quarvel_execucao (chave tinyint unsigned not null primary key, token char(32) "
                        "not null, computador varchar(255) not null, programa varchar(64) not null, inicio datetime "
                        "not null, renovacao datetime not null%1) engine=InnoDB;\n"
                        "insert into quarvel_execucao (chave, token, computador, programa, inicio, renovacao) values "
                        "(1, '0123456789abcdef0123456789abcdef', 'PC-ANTIGO', 'quarvel-gerar', now(), now());")
                        .arg(olderColumns)),
             qPrintable(db.error()));
    QVERIFY2(createUser(db, QStringLiteral("claim_older"), grants), qPrintable(db.error()));
    OwnConnection run(asUser(db, QStringLiteral("claim_older")));
    QVERIFY2(run.isOpen(), qPrintable(run.error()));
    RunClaim claim(run.db(), identity(QStringLiteral("PC-01")), Mechanism::ClaimTable);

    const std::optional<RunHolder> refused = holderOf(claim.take());
    QVERIFY(refused);
    QCOMPARE(refused->computer, QStringLiteral("PC-ANTIGO"));
    QVERIFY(refused->renewed.isValid());
    QCOMPARE(refused->renewed.secsTo(refused->expiresBy), 300);
    QCOMPARE(refused->nodeState, RunHolder::NodeState::Unknown);
    const QString columns = QStringLiteral("select count(*) from information_schema.columns where table_schema = "
                                           "database() and table_name = 'quarvel_execucao' and column_name in "
                                           "('no_cluster', 'conexao', 'no_membro')");
    QCOMPARE(db.rows(columns), QStringList{nodeColumns});
    const std::optional<RunHolder> now = claim.currentHolder();
    QVERIFY(now);
    QCOMPARE(now->computer, QStringLiteral("PC-ANTIGO"));

    QVERIFY(db.run(QStringLiteral("delete from quarvel_execucao;")));
    QVERIFY(claim.take().taken);
    QCOMPARE(db.rows(QStringLiteral("select computador from quarvel_execucao")), QStringList{"PC-01"});
    QVERIFY(claim.stillHeld());
    claim.release();
    QCOMPARE(db.rows(QStringLiteral("select count(*) from quarvel_execucao")), QStringList{"0"});
    db.run(QStringLiteral("drop user if exists 'claim_older'@'127.0.0.1';"));
}

QTEST_GUILESS_MAIN(TestRunClaim)
#include "tst_runclaim.moc"
