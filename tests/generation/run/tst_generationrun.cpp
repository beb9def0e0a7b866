// The generation run against the real server: which orders the period selects, the walk
// with its progress bar, and how the run ends.
#include "ErpRows.h"
#include "ErpTestDatabase.h"
#include "RunScenario.h"
#include "TableLock.h"

#include "core/Errors.h"
#include "run/GenerationRun.h"
#include "statements/OrderStatement.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTcpServer>
#include <QtTest>

namespace {

// Groups 1 (commission) and 2 (no commission), products 10 and 20 in them, a buyer 100
// sponsored by 50, one commission level.
const QString Network =
    ErpRows::level(1, "10") +
    ErpRows::groups({{1, QStringLiteral("comissiona"), QStringLiteral("S")},
                     {2, QStringLiteral("servicos"), QStringLiteral("N")}}) +
    ErpRows::products({{10, QStringLiteral("kit"), 1}, {20, QStringLiteral("frete"), 2}}) +
    ErpRows::member({.codigo = 50, .razao = QStringLiteral("patrocinador")}) +
    ErpRows::member({.codigo = 100, .razao = QStringLiteral("comprador"), .patrocinador = "50", .compraMinima = "75"});

// An order of buyer 100 at 50 %, worth 100 towards its minimum purchase; `closedOn` is an SQL
// literal. Its items are item()'s.
QString order(int codigo, const QString& status, const QString& closedOn, int tipomovimento = 1) {
    return ErpRows::orderWithoutItems({.codigo = codigo,
                                       .data = closedOn,
                                       .status = status,
                                       .tipomovimento = QString::number(tipomovimento),
                                       .soma = QStringLiteral("100")});
}

using ErpRows::item;

QStringList selectedOrders(ErpTestDatabase& db, const QString& sql) {
    QStringList rows;
    QSqlQuery query(db.admin());
    if (!query.exec(sql))
        return {QStringLiteral("ERROR: ") + query.lastError().text()};
    while (query.next()) {
        rows << QStringLiteral("%1 valor=%2 juros=%3 supervisor=%4 minimo=%5")
                    .arg(query.value("codigo").toString(), query.value("valor").toString(),
                         query.value("juros").isNull() ? QStringLiteral("NULL") : query.value("juros").toString(),
                         query.value("supervisor").toString(), query.value("compra_minima").toString());
    }
    return rows;
}

} // namespace

class TestGenerationRun : public QObject {
    Q_OBJECT

private slots:
    void orderStatementText_data();
    void orderStatementText();
    void periodSelection_data();
    void periodSelection();
    void sumsOnlyCommissionItems();
    void walkAdvancesProgressForEveryOrder();
    void emptyPeriodClosesRightAfterConnecting();
    void runsThatReturnSilently_data();
    void runsThatReturnSilently();
    void rejectedOrderStatementEndsTheRun();
    void heldOrderStatementLetsEventsThrough();
    void silentServerLetsEventsThroughWhileConnecting();
    void everyWalkToTheEndClosesTheWindowOnce();
};

void TestGenerationRun::orderStatementText_data() {
    QTest::addColumn<BaseDate>("base");
    QTest::addColumn<qint64>("tipo");
    QTest::addColumn<QString>("tail");

    const QString month = QStringLiteral(" and YEAR(pedido.data_encerrado) = year(current_date) and "
                                         "MONTH(pedido.data_encerrado) = MONTH(current_date) ");
    const QString end = QStringLiteral(" group by pedido.codigo order by pedido.codigo");
    // clang-format off
    QTest::newRow("blank date: current month, all types")
        << BaseDate() << qint64(0) << month + end;
    QTest::newRow("blank date, movement type 3")
        << BaseDate() << qint64(3)
        << month + QStringLiteral(" and pedido.tipomovimento = 3") + end;
    QTest::newRow("base date 01/11/2019")
        << BaseDate::fromDate(QDate(2019, 11, 1)) << qint64(0)
        << QStringLiteral(" and pedido.data_encerrado >= '2019-11-01'") + end;
    QTest::newRow("date typed in part reads as 30/12/1899")
        << BaseDate::notADate() << qint64(-4)
        << QStringLiteral(" and pedido.data_encerrado >= '1899-12-30'") + end;
    QTest::newRow("two-digit day and month")
        << BaseDate::fromDate(QDate(1999, 12, 31)) << qint64(0)
        << QStringLiteral(" and pedido.data_encerrado >= '1999-12-31'") + end;
    QTest::newRow("base date and movement type 12")
        << BaseDate::fromDate(QDate(2024, 2, 5)) << qint64(12)
        << QStringLiteral(" and pedido.data_encerrado >= '2024-02-05' and pedido.tipomovimento = 12") + end;
    // clang-format on
}

void TestGenerationRun::orderStatementText() {
    QFETCH(BaseDate, base);
    QFETCH(qint64, tipo);
    QFETCH(QString, tail);
    const QString head = QStringLiteral(
        " select pedido.status, sum(i.total) as valor,  sum(juroscheque) as juros,  pedido.data, "
        "pedido.data_encerrado,  pedido.perccomissao, pedido.codigo,  pedido.cliente, pedido.forma_pagto, "
        "pedido.condicao,  cliente.cliente as supervisor, cliente.compra_minima  from pedido  left outer join "
        "cliente on cliente.codigo = pedido.cliente  left outer join items_pedido i on i.pedido = pedido.codigo  "
        "left outer join produto on produto.codigo = i.produto  left outer join grupo on grupo.codigo = "
        "produto.grupo  where grupo.geracomissao = \"S\"  and pedido.status = \"F\" ");
    QCOMPARE(orderStatement(base, tipo), head + tail);
}

void TestGenerationRun::periodSelection_data() {
    QTest::addColumn<BaseDate>("base");
    QTest::addColumn<qint64>("tipo");
    QTest::addColumn<QStringList>("expected");

    // Orders: 1 closed this month (type 1); 2 closed this month (type 2); 3 open this month;
    // 4 closed last month; 5 closed a year ago this month; 6 closed 2019-11-01; 7 closed
    // 2019-10-31; 8 closed this month with non-commission items only.
    QTest::newRow("blank date: closed orders of the server's month")
        << BaseDate() << qint64(0) << QStringList{"1", "2"};
    QTest::newRow("blank date, movement type 2") << BaseDate() << qint64(2) << QStringList{"2"};
    QTest::newRow("negative movement type selects all") << BaseDate() << qint64(-1) << QStringList{"1", "2"};
    QTest::newRow("base date: every closed order since, no end")
        << BaseDate::fromDate(QDate(2019, 11, 1)) << qint64(0) << QStringList{"1", "2", "4", "5", "6"};
    QTest::newRow("base date with movement type 1")
        << BaseDate::fromDate(QDate(2019, 11, 1)) << qint64(1) << QStringList{"1", "4", "5", "6"};
    QTest::newRow("partly typed date admits every closed order")
        << BaseDate::notADate() << qint64(0) << QStringList{"1", "2", "4", "5", "6", "7"};
}

void TestGenerationRun::periodSelection() {
    QFETCH(BaseDate, base);
    QFETCH(qint64, tipo);
    QFETCH(QStringList, expected);

    ErpTestDatabase db;
    QVERIFY2(db.isReady(), qPrintable(db.error()));
    QString script = Network;
    script += order(1, "F", "curdate()") + item(1, 10, "10");
    script += order(2, "F", "curdate()", 2) + item(2, 10, "20");
    script += order(3, "A", "curdate()") + item(3, 10, "30");
    script += order(4, "F", "curdate() - interval 1 month") + item(4, 10, "40");
    script += order(5, "F", "curdate() - interval 1 year") + item(5, 10, "50");
    script += order(6, "F", "'2019-11-01'") + item(6, 10, "60");
    script += order(7, "F", "'2019-10-31'") + item(7, 10, "70");
    script += order(8, "F", "curdate()") + item(8, 20, "80");
    QVERIFY2(db.run(script), qPrintable(db.error()));

    QStringList codes;
    for (const QString& row : selectedOrders(db, orderStatement(base, tipo)))
        codes << row.section(' ', 0, 0);
    QCOMPARE(codes, expected);
}

void TestGenerationRun::sumsOnlyCommissionItems() {
    ErpTestDatabase db;
    QVERIFY2(db.isReady(), qPrintable(db.error()));
    QString script = Network;
    // Order 1: two commission items with interest, one without commission whose interest
    // must not count. Order 2 has no buyer row: its sponsor and minimum read as NULL.
    script += order(1, "F", "curdate()") + item(1, 10, "100.50", "1.25") + item(1, 10, "49.50", "0.75") +
              item(1, 20, "1000", "99");
    script += "insert into pedido (codigo, cliente, data_encerrado, status) values (2, 999, curdate(), 'F');\n" +
              item(2, 10, "10");
    QVERIFY2(db.run(script), qPrintable(db.error()));
    QCOMPARE(
        selectedOrders(db, orderStatement(BaseDate(), 0)),
        QStringList({"1 valor=150 juros=2 supervisor=50 minimo=75", "2 valor=10 juros=NULL supervisor=0 minimo=0"}));
}

void TestGenerationRun::walkAdvancesProgressForEveryOrder() {
    QString script = Network;
    // Order 2's interest equals its items and order 3's exceeds them: skipped, still counted.
    script += order(3, "F", "curdate()") + item(3, 10, "10", "11");
    script += order(1, "F", "curdate()") + item(1, 10, "10");
    script += order(2, "F", "curdate()") + item(2, 10, "10", "10");
    RunScenario scenario(script);
    QVERIFY2(scenario.isReady(), qPrintable(scenario.error()));
    FakeRunWindow& window = scenario.window;
    QList<int> positionsSeen;
    window.onProcessEvents = [&] { positionsSeen << window.progressPosition; };
    scenario.run();

    QCOMPARE(window.progressMaximums, QList<int>({3}));
    QCOMPARE(window.progressPosition, 3);
    // Events are let through once per order, before its step of the bar.
    QCOMPARE(positionsSeen, QList<int>({0, 1, 2}));
    QCOMPARE(window.closes, 1);
    QVERIFY(window.messages.isEmpty());
}

void TestGenerationRun::emptyPeriodClosesRightAfterConnecting() {
    RunScenario scenario;
    QVERIFY2(scenario.isReady(), qPrintable(scenario.error()));
    QCOMPARE(scenario.run(), QStringList());
    QCOMPARE(scenario.window.progressMaximums, QList<int>({0}));
    QCOMPARE(scenario.window.eventsLetThrough, 0);
    QCOMPARE(scenario.window.closes, 1);
}

void TestGenerationRun::runsThatReturnSilently_data() {
    QTest::addColumn<QString>("what");
    QTest::newRow("empty host") << "host";
    QTest::newRow("port is not a whole number") << "port";
    QTest::newRow("connection refused") << "refused";
    QTest::newRow("wrong password") << "password";
    QTest::newRow("unknown database") << "database";
}

void TestGenerationRun::runsThatReturnSilently() {
    QFETCH(QString, what);
    RunScenario scenario;
    QVERIFY2(scenario.isReady(), qPrintable(scenario.error()));
    FakeRunWindow& window = scenario.window;
    if (what == "host") {
        window.host.clear();
    } else if (what == "port") {
        window.serverPort = ServerPort::notANumber("33o6");
    } else if (what == "refused") {
        QTcpServer probe; // a port nothing listens on once the probe is closed
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        window.serverPort = ServerPort(probe.serverPort());
        probe.close();
    } else if (what == "password") {
        window.password += "x";
    } else {
        window.database = "nao_existe";
    }
    scenario.run();
    QCOMPARE(window.closes, 0);
    QCOMPARE(window.progressMaximums, QList<int>());
    QVERIFY(window.messages.isEmpty());
    QVERIFY(!scenario.generator.session().connection().isOpen());
}

void TestGenerationRun::rejectedOrderStatementEndsTheRun() {
    RunScenario scenario("drop table grupo;");
    QVERIFY2(scenario.isReady(), qPrintable(scenario.error()));
    try {
        scenario.run();
        QFAIL("the run went on without its orders");
    } catch (const DatabaseError& error) {
        QCOMPARE(error.message(),
                 QStringLiteral("Table '%1.grupo' doesn't exist").arg(scenario.db.connection().database));
    }
    QCOMPARE(scenario.window.closes, 0);
}

// While the server holds the order statement back (another session has locked `pedido`), the
// run keeps letting events through; once the lock goes, it walks as usual.
void TestGenerationRun::heldOrderStatementLetsEventsThrough() {
    RunScenario scenario(Network + order(1, "F", "curdate()") + item(1, 10, "10") + order(2, "F", "curdate()") +
                         item(2, 10, "10"));
    QVERIFY2(scenario.isReady(), qPrintable(scenario.error()));
    TableLock lock(scenario.db, "pedido");
    QVERIFY2(lock.isHeld(), qPrintable(lock.error()));

    FakeRunWindow& window = scenario.window;
    const int waitsHeld = 10;
    bool unlocked = false;
    window.onWait = [&] {
        if (window.waitsLetThrough == waitsHeld)
            unlocked = lock.release();
    };
    scenario.run();

    QVERIFY(!lock.expired());
    QVERIFY(unlocked);
    QVERIFY(window.waitsLetThrough >= waitsHeld);
    QCOMPARE(window.progressMaximums, QList<int>({2}));
    QCOMPARE(window.eventsLetThrough, 2); // still once per order
    QCOMPARE(window.closes, 1);
    QVERIFY(window.messages.isEmpty());
}

// A server that takes the connection and never greets keeps the run waiting up to the
// connect timeout; events go through meanwhile, and when it drops the connection the run
// ends without a word.
void TestGenerationRun::silentServerLetsEventsThroughWhileConnecting() {
    QTcpServer silent; // never accepts: the connection waits in its queue for a greeting
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    FakeRunWindow window;
    window.host = "127.0.0.1";
    window.serverPort = ServerPort(silent.serverPort());
    window.database = "erp";
    window.user = "quarvel";
    const int waitsHeld = 10;
    window.onWait = [&] {
        if (window.waitsLetThrough == waitsHeld)
            silent.close(); // resets the waiting connection
    };
    GenerationRun generator(window);
    generator.ProcessaPedidos();

    QVERIFY(window.waitsLetThrough >= waitsHeld);
    QCOMPARE(window.progressMaximums, QList<int>());
    QCOMPARE(window.closes, 0);
    QVERIFY(window.messages.isEmpty());
    QVERIFY(!generator.session().connection().isOpen());
}

// Each walk to the end closes the window once, and nothing comes back from the close: a close
// the window refuses is the window's to show and to answer (tst_mainwindow). A second run on
// the same run object connects afresh and walks again.
void TestGenerationRun::everyWalkToTheEndClosesTheWindowOnce() {
    RunScenario scenario;
    QVERIFY2(scenario.isReady(), qPrintable(scenario.error()));
    scenario.run();
    QCOMPARE(scenario.window.closes, 1);
    scenario.run();
    QCOMPARE(scenario.window.closes, 2);
    QCOMPARE(scenario.window.progressMaximums.size(), 2);
}

QTEST_GUILESS_MAIN(TestGenerationRun)
#include "tst_generationrun.moc"
