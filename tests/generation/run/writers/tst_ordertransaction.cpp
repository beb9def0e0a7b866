// An order's writes as one transaction, by batches and step by step, on the real server: one
// commit per order that writes; a member whose write fails ends only its own part (the members
// before it keep their new records, it keeps its earlier one), with nothing locked while its
// message is shown; a connection that dies within an order leaves that order as it was, never
// half of it; a deadlock within an order sends the whole order again, its earlier members too.
#include "ErpDeadlock.h"
#include "ErpRows.h"
#include "ErpTestDatabase.h"
#include "OwnConnection.h"
#include "RunEventLog.h"
#include "RunScenario.h"

#include "core/Errors.h"

#include <QSqlQuery>
#include <QtTest>
#include <future>
#include <thread>

namespace {

const QDate Today(2024, 3, 20);
const QDate PeriodStart(2024, 3, 1);

// Three levels (5, 3 and 2 %) over the chain 100 → 11 → 12 → 13: each of buyer 100's orders
// 1 to 3 pays 11, 12 and 13.
QString network() {
    QString script = ErpRows::level(1, "5") + ErpRows::level(2, "3") + ErpRows::level(3, "2") +
                     ErpRows::commissionProduct() + ErpRows::member(100, 11) + ErpRows::member(11, 12) +
                     ErpRows::member(12, 13) + ErpRows::member(13, 0);
    for (int codigo = 1; codigo <= 3; ++codigo)
        script += ErpRows::order(codigo, 100, QString::number(1000 * codigo));
    return script;
}

// Open records of 11, 12 and 13 for order 2, from an earlier run.
QString earlierOfOrder2() {
    QString script;
    for (const int cliente : {11, 12, 13})
        script += ErpRows::existing(2, cliente, QStringLiteral("PEDIDO"), QStringLiteral("A"));
    return script;
}

const QString Script = network() + earlierOfOrder2();

// The rows of `rows` (ErpTestDatabase::commissions()) of order `movimento` and member `cliente`.
QStringList rowsOf(const QStringList& rows, int movimento, int cliente) {
    QStringList found;
    const QString key = QStringLiteral("|%1|PEDIDO|%2|").arg(movimento).arg(cliente);
    for (const QString& row : rows) {
        if (row.contains(key))
            found << row;
    }
    return found;
}

// The table as a run leaves it, each (order, member) taken from `after` or `before`.
QStringList expectedRows(const QStringList& after, const QStringList& before, const QSet<QPair<int, int>>& kept) {
    QStringList rows;
    for (int movimento = 1; movimento <= 3; ++movimento) {
        for (const int cliente : {11, 12, 13})
            rows << rowsOf(kept.contains({movimento, cliente}) ? before : after, movimento, cliente);
    }
    rows.sort();
    return rows;
}

QString sessionStatus(QSqlDatabase& connection, const QString& name) {
    QSqlQuery query(connection);
    if (!query.exec(QStringLiteral("show session status like '%1'").arg(name)) || !query.next())
        return QStringLiteral("unread");
    return query.value(1).toString();
}

// What the ERP's own connection meets when it asks for order 2's records with a one-second
// lock wait: "free" when none of them is locked.
QString lockOfOrder2(const ConnectionSettings& server) {
    OwnConnection erp(server);
    const QString wait = erp.value(QStringLiteral("set session innodb_lock_wait_timeout = 1"));
    const QString lock = erp.value(QStringLiteral("select count(*) from comissao_clie where movimento = 2 for update"));
    erp.value(QStringLiteral("rollback"));
    return wait.startsWith(QLatin1String("ERROR")) ? wait : lock.startsWith(QLatin1String("ERROR")) ? lock : "free";
}

// The table before and after a run of `script` with nothing in its way; false when it could not
// be arranged.
bool runAlone(const QString& script, QStringList& before, QStringList& after) {
    RunScenario reference(script, Today);
    if (!reference.isReady())
        return false;
    reference.window.setBaseDate(PeriodStart);
    before = reference.db.commissions();
    after = reference.run();
    return !after.isEmpty();
}

void addRoads() {
    QTest::addColumn<int>("batchOrders");
}

// Both roads, for a test whose only column they are.
void addRoadRows() {
    addRoads();
    QTest::newRow("step by step") << 0;
    QTest::newRow("by batches") << 100;
}

// `scenario` walking the period of the orders by batches of `batchOrders` (0: step by step).
bool arranged(RunScenario& scenario, int batchOrders) {
    scenario.window.setBaseDate(PeriodStart);
    scenario.generator.setBatchOrders(batchOrders);
    return scenario.isReady();
}

} // namespace

class TestOrderTransaction : public QObject {
    Q_OBJECT

private slots:
    void oneCommitPerOrder_data();
    void oneCommitPerOrder();
    void memberFailureWithinAnOrder_data();
    void memberFailureWithinAnOrder();
    void connectionKilledWithinAnOrder_data();
    void connectionKilledWithinAnOrder();
    void deadlockWithinAnOrderRetriesItWhole_data();
    void deadlockWithinAnOrderRetriesItWhole();
};

void TestOrderTransaction::oneCommitPerOrder_data() {
    addRoads();
    QTest::newRow("step by step") << 0;
    QTest::newRow("batches of 2") << 2;
    QTest::newRow("batches of 100") << 100;
}

// Three paid members per order, three of them replacing earlier records: three commits in all.
void TestOrderTransaction::oneCommitPerOrder() {
    QFETCH(int, batchOrders);
    RunScenario scenario(Script, Today);
    QVERIFY2(arranged(scenario, batchOrders), qPrintable(scenario.error()));
    const QStringList rows = scenario.run();
    QCOMPARE(rows.size(), 9);
    QCOMPARE(sessionStatus(scenario.generator.session().connection(), QStringLiteral("Com_commit")),
             QStringLiteral("3"));
    QCOMPARE(sessionStatus(scenario.generator.session().connection(), QStringLiteral("Com_rollback")),
             QStringLiteral("0"));
}

void TestOrderTransaction::memberFailureWithinAnOrder_data() {
    addRoads();
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("condition");
    QTest::addColumn<bool>("runEnds");
    const QString member12 = QStringLiteral("%1.cliente = 12 and %1.movimento = 2");
    for (const int batchOrders : {0, 3}) {
        const QString road = batchOrders == 0 ? QStringLiteral("step by step") : QStringLiteral("by batches");
        QTest::newRow(qPrintable("removal refused, " + road))
            << batchOrders << "DELETE" << member12.arg("OLD") << false;
        QTest::newRow(qPrintable("insert refused, " + road)) << batchOrders << "INSERT" << member12.arg("NEW") << true;
    }
}

// Member 12 of order 2 cannot be written. A refused removal is shown, 12 keeps its earlier
// record, and the order's other members and the later orders are written; a refused insert
// ends the run with 12's earlier record kept, 11's new one in and 13 not reached.
void TestOrderTransaction::memberFailureWithinAnOrder() {
    QFETCH(int, batchOrders);
    QFETCH(QString, operation);
    QFETCH(QString, condition);
    QFETCH(bool, runEnds);

    QStringList before;
    QStringList after;
    QVERIFY(runAlone(Script, before, after));

    RunScenario scenario(Script, Today);
    QVERIFY2(arranged(scenario, batchOrders), qPrintable(scenario.error()));
    QVERIFY2(scenario.db.failOnCommission(operation, condition, QStringLiteral("recusado")),
             qPrintable(scenario.db.error()));
    QStringList locksAtTheBox;
    const ConnectionSettings server = scenario.db.connection();
    scenario.window.onMessage = [&](const QString&) { locksAtTheBox << lockOfOrder2(server); };
    QString failure;
    try {
        scenario.run();
    } catch (const DatabaseError& error) {
        failure = error.namedMessage();
    }

    QSet<QPair<int, int>> kept{{2, 12}};
    if (runEnds) {
        QCOMPARE(failure, QStringLiteral("Pedido 2, membro 12 (PEDIDO): a gravação do registro falhou: recusado"));
        QVERIFY(scenario.window.messages.isEmpty());
        kept.unite({{2, 13}, {3, 11}, {3, 12}, {3, 13}});
    } else {
        QCOMPARE(failure, QString());
        QCOMPARE(scenario.window.messages, QStringList{QStringLiteral("Erro na consulta SQL. ERRO: recusado")});
        QCOMPARE(locksAtTheBox, QStringList{QStringLiteral("free")});
    }
    QCOMPARE(scenario.db.commissions(), expectedRows(after, before, kept));
    QCOMPARE(lockOfOrder2(server), QStringLiteral("free"));
}

void TestOrderTransaction::connectionKilledWithinAnOrder_data() {
    addRoadRows();
}

// Member 13's insert for order 2 sleeps; the run's connection is killed while it does. Order 1
// was committed; order 2 keeps its earlier records, 11's and 12's included, which its
// transaction had already replaced. A rerun then leaves the table of a run alone.
void TestOrderTransaction::connectionKilledWithinAnOrder() {
    QFETCH(int, batchOrders);

    QStringList before;
    QStringList after;
    QVERIFY(runAlone(Script, before, after));

    RunScenario scenario(Script, Today);
    QVERIFY2(arranged(scenario, batchOrders), qPrintable(scenario.error()));
    QVERIFY2(scenario.db.run(QStringLiteral("create trigger devagar before insert on comissao_clie for each row "
                                            "begin if new.movimento = 2 and new.cliente = 13 then "
                                            "set @espera = sleep(60); end if; end;\n")),
             qPrintable(scenario.db.error()));
    const ConnectionSettings server = scenario.db.connection();
    std::promise<QString> killed;
    std::future<QString> killing = killed.get_future();
    std::thread killer([&] {
        OwnConnection admin(server);
        QString id;
        for (int i = 0; i < 300 && id.isEmpty(); ++i) {
            id = admin.value(QStringLiteral("select id from information_schema.processlist where state = 'User "
                                            "sleep' and db = '%1'")
                                 .arg(server.database));
            if (id.isEmpty())
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        killed.set_value(id.isEmpty() ? QStringLiteral("never slept")
                                      : admin.value(QStringLiteral("kill connection ") + id));
    });
    QString failure;
    try {
        scenario.run();
    } catch (const AppError& error) {
        failure = error.namedMessage();
    }
    killer.join();
    QCOMPARE(killing.get(), QString());
    QVERIFY(!failure.isEmpty());
    const QSet<QPair<int, int>> kept{{2, 11}, {2, 12}, {2, 13}, {3, 11}, {3, 12}, {3, 13}};
    QCOMPARE(scenario.db.commissions(), expectedRows(after, before, kept));

    QVERIFY2(scenario.db.run(QStringLiteral("drop trigger devagar;\n")), qPrintable(scenario.db.error()));
    QCOMPARE(scenario.run(), after);
}

void TestOrderTransaction::deadlockWithinAnOrderRetriesItWhole_data() {
    addRoadRows();
}

// The ERP's own work holds member 13's earlier record of order 2 and then asks for 11's, which
// the run's transaction for order 2 has locked by then: a deadlock, whose victim is the run's
// transaction, the lighter of the two. The server rolls back the whole order, 11's and 12's
// writes included; the run sends the whole order again, and the table is a run alone's.
void TestOrderTransaction::deadlockWithinAnOrderRetriesItWhole() {
    QFETCH(int, batchOrders);
    const QString script = Script + QStringLiteral("create table trabalho_do_erp (n int) engine=InnoDB;\n");
    QStringList before;
    QStringList after;
    QVERIFY(runAlone(script, before, after));

    RunScenario scenario(script, Today);
    QVERIFY2(arranged(scenario, batchOrders), qPrintable(scenario.error()));
    RunEventLog events(scenario.window);
    scenario.generator.setObserver(events);
    // By the primary key: a lock of the record alone, with no gap beside it that the run's writes
    // of order 1 could meet first.
    const auto codeOf = [&](int cliente) {
        return scenario.db
            .rows(QStringLiteral("select codigo from comissao_clie where movimento = 2 and cliente = %1").arg(cliente))
            .value(0);
    };
    const QString lock = QStringLiteral("select count(*) from comissao_clie where codigo = %1 for update");
    ErpDeadlock erp(scenario.db.connection(), lock.arg(codeOf(13)), lock.arg(codeOf(11)));
    erp.waitUntilHolding();
    QStringList rows;
    QString failure;
    try {
        rows = scenario.run();
    } catch (const AppError& error) {
        failure = error.namedMessage();
    }
    QCOMPARE(failure, QString());
    QCOMPARE(erp.outcome(), QStringLiteral("||1|run waits|1|"));
    QCOMPARE(rows, after);
    QVERIFY2(events.lines.filter(QStringLiteral("transaction retried: Deadlock")).size() == 1,
             qPrintable(events.lines.join(u'\n')));
}

QTEST_GUILESS_MAIN(TestOrderTransaction)
#include "tst_ordertransaction.moc"
