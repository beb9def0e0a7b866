// A run's failures name their order and member, on the real server and on both roads: what the
// observer hears (the log's and the report's lines) puts the program's own sentence with the
// order, the member and the kind before the server's words, while the window's box keeps
// ExecutaSQL's text; a failure that ends the run is named where it was met; the members a
// failed check or removal passed over are kept, so that the operator knows whose amounts stayed
// old (their lines in the log and the report: tst_runlog).
#include "ErpRows.h"
#include "RunEventLog.h"
#include "RunScenario.h"

#include "core/Errors.h"
#include "run/FailedMember.h"
#include "statements/CommissionStatements.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

namespace {

const QDate Today(2024, 3, 20);
// Early enough that an order closed on "day 0" of March is in the period.
const QDate PeriodStart(2024, 2, 1);
const QString Box = QStringLiteral("Erro na consulta SQL. ERRO: ");

// Levels 5, 3 and 2 % over the chain 100 → 11 → 12 → 13; orders 1 to 3 of buyer 100; 11 holds
// a graduation of 5 % when `graduated`, so that each order also pays it a bonus.
QString network(bool graduated) {
    QString script = ErpRows::level(1, "5") + ErpRows::level(2, "3") + ErpRows::level(3, "2") +
                     ErpRows::commissionProduct() + ErpRows::member(100, 11) +
                     ErpRows::member(11, 12, graduated ? QStringLiteral("1") : QStringLiteral("NULL")) +
                     ErpRows::member(12, 13) + ErpRows::member(13, 0);
    if (graduated)
        script += ErpRows::graduations({{1, QStringLiteral("Ouro"), QStringLiteral("5")}});
    for (int codigo = 1; codigo <= 3; ++codigo)
        script += ErpRows::order(codigo, 100, QString::number(1000 * codigo));
    // Order 2's open records of an earlier run, for its removals to have something to remove.
    for (const int cliente : {11, 12, 13})
        script += ErpRows::existing(2, cliente, QStringLiteral("PEDIDO"), QStringLiteral("A"));
    if (graduated)
        script += ErpRows::existing(2, 11, QStringLiteral("BONIFICACAO"), QStringLiteral("A"));
    return script;
}

QStringList passedOverLines(const RunSummary& summary) {
    QStringList lines;
    for (const FailedMember& member : summary.passedOver)
        lines << member.text();
    return lines;
}

} // namespace

class TestFailedMember : public QObject {
    Q_OBJECT

private slots:
    void namedFailures_data();
    void namedFailures();
};

void TestFailedMember::namedFailures_data() {
    QTest::addColumn<int>("batchOrders");      // 0: step by step
    QTest::addColumn<bool>("graduated");       // 11 earns a bonus on each order
    QTest::addColumn<QString>("setup");        // run on the test's own connection after the network
    QTest::addColumn<QString>("failOn");       // "INSERT" / "DELETE" refused by a trigger, or ""
    QTest::addColumn<QString>("condition");    // over NEW / OLD
    QTest::addColumn<QStringList>("checks");   // the check failures told; %SERVER%: the server's words
    QTest::addColumn<QStringList>("removals"); // the removal failures told
    QTest::addColumn<QStringList>("boxes");    // the window's boxes
    QTest::addColumn<QStringList>("passedOver");
    QTest::addColumn<QString>("ended"); // the run's failure; a text ending in "…" is its start

    const QString order2member12 = QStringLiteral("%1.cliente = 12 and %1.movimento = 2");
    const QString bonusOfOrder2 = QStringLiteral("%1.tipo = 'BONIFICACAO' and %1.movimento = 2");
    // Renamed, `status` makes every closed-record check fail (and the batch's read, which then
    // goes step by step); without a graduation no bonus check meets it.
    const QString checksFail = QStringLiteral("alter table comissao_clie change status situacao char(1) null;");
    QStringList everyCheck;
    QStringList everyMember;
    QStringList everyBox;
    for (int pedido = 1; pedido <= 3; ++pedido) {
        for (const int cliente : {11, 12, 13}) {
            everyCheck << QStringLiteral("Pedido %1, membro %2 (PEDIDO): a verificação de registro fechado falhou: "
                                         "%SERVER%")
                              .arg(pedido)
                              .arg(cliente);
            everyMember << QStringLiteral("pedido %1, membro %2 (PEDIDO)").arg(pedido).arg(cliente);
            everyBox << Box + QStringLiteral("%SERVER%");
        }
    }
    // An order closed on day 0, which a server without NO_ZERO_IN_DATE keeps.
    const QString zeroDay = QStringLiteral("set session sql_mode = '';\n"
                                           "update pedido set data = '2024-03-00', data_encerrado = '2024-03-00' "
                                           "where codigo = 2;");
    // A base no column can hold: the record's amounts are past a double.
    const QString endlessAmount = QStringLiteral("alter table items_pedido modify total double;\n"
                                                 "alter table pedido modify perccomissao double;\n"
                                                 "update items_pedido set total = 1e300 where pedido = 2;\n"
                                                 "update pedido set perccomissao = 1e300 where codigo = 2;");

    for (const int batchOrders : {0, 100}) {
        const QString road = batchOrders == 0 ? QStringLiteral(", step by step") : QStringLiteral(", by batches");
        // clang-format off
        QTest::newRow(qPrintable("every check fails: each member named and passed over" + road))
            << batchOrders << false << checksFail << "" << ""
            << everyCheck << QStringList{} << everyBox << everyMember << "";
        QTest::newRow(qPrintable("a level removal fails: named, passed over, the run goes on" + road))
            << batchOrders << false << "" << "DELETE" << order2member12.arg("OLD")
            << QStringList{}
            << QStringList{"Pedido 2, membro 12 (PEDIDO): a remoção dos registros abertos falhou: recusado"}
            << QStringList{Box + "recusado"} << QStringList{"pedido 2, membro 12 (PEDIDO)"} << "";
        QTest::newRow(qPrintable("a level insert fails: the run ends, named" + road))
            << batchOrders << false << "" << "INSERT" << order2member12.arg("NEW")
            << QStringList{} << QStringList{} << QStringList{} << QStringList{}
            << "Pedido 2, membro 12 (PEDIDO): a gravação do registro falhou: recusado";
        QTest::newRow(qPrintable("a bonus insert fails: the run ends, named" + road))
            << batchOrders << true << "" << "INSERT" << bonusOfOrder2.arg("NEW")
            << QStringList{} << QStringList{} << QStringList{} << QStringList{}
            << "Pedido 2, membro 11 (BONIFICACAO): a gravação do registro falhou: recusado";
        QTest::newRow(qPrintable("a bonus removal fails: the run ends, named" + road))
            << batchOrders << true << "" << "DELETE" << bonusOfOrder2.arg("OLD")
            << QStringList{} << QStringList{} << QStringList{} << QStringList{}
            << "Pedido 2, membro 11 (BONIFICACAO): a remoção dos registros abertos falhou: recusado";
        QTest::newRow(qPrintable("an amount past a double: the run ends, the column named" + road))
            << batchOrders << false << endlessAmount << "" << ""
            << QStringList{} << QStringList{} << QStringList{} << QStringList{}
            << "Pedido 2, membro 11 (PEDIDO): o valor da coluna comissao_clie.valor não é um número finito (inf): "
               "Invalid floating point value for parameter \"valor\"";
        QTest::newRow(qPrintable("an order closed on day 0: the run ends, the date named" + road))
            << batchOrders << false << zeroDay << "" << ""
            << QStringList{} << QStringList{} << QStringList{} << QStringList{}
            << "Pedido 2, membro 11 (PEDIDO): a data de encerramento do pedido não é uma data: Incorrect date value: ''…";
        // clang-format on
    }
}

void TestFailedMember::namedFailures() {
    QFETCH(int, batchOrders);
    QFETCH(bool, graduated);
    QFETCH(QString, setup);
    QFETCH(QString, failOn);
    QFETCH(QString, condition);
    QFETCH(QStringList, checks);
    QFETCH(QStringList, removals);
    QFETCH(QStringList, boxes);
    QFETCH(QStringList, passedOver);
    QFETCH(QString, ended);

    RunScenario scenario(network(graduated), Today);
    QVERIFY2(scenario.isReady(), qPrintable(scenario.error()));
    if (!setup.isEmpty())
        QVERIFY2(scenario.db.run(setup), qPrintable(scenario.db.error()));
    if (!failOn.isEmpty())
        QVERIFY2(scenario.db.failOnCommission(failOn, condition, QStringLiteral("recusado")),
                 qPrintable(scenario.db.error()));
    scenario.window.setBaseDate(PeriodStart);
    scenario.generator.setBatchOrders(batchOrders);
    RunEventLog events(scenario.window);
    scenario.generator.setObserver(events);

    QString thrown;
    try {
        scenario.run();
    } catch (const DatabaseError& error) {
        thrown = error.namedMessage();
    } catch (const AppError& error) {
        thrown = error.namedMessage();
    }

    // The server words an unknown column its own way (it differs between versions): ask it.
    QSqlQuery probe(scenario.db.admin());
    const QString server = probe.exec(closedRecordCheck(1, 1, 11, QStringLiteral("PEDIDO")))
                               ? QString()
                               : probe.lastError().databaseText();
    checks.replaceInStrings(QStringLiteral("%SERVER%"), server);
    boxes.replaceInStrings(QStringLiteral("%SERVER%"), server);

    QCOMPARE(events.checkFailures, checks);
    QCOMPARE(events.removalFailures, removals);
    QCOMPARE(scenario.window.messages, boxes);
    QCOMPARE(passedOverLines(events), passedOver);
    if (ended.endsWith(u'…')) {
        QVERIFY2(thrown.startsWith(ended.chopped(1)), qPrintable(thrown));
        QVERIFY2(events.failure.startsWith(ended.chopped(1)), qPrintable(events.failure));
    } else {
        QCOMPARE(thrown, ended);
        QCOMPARE(events.failure, ended);
    }
    QCOMPARE(events.outcome, ended.isEmpty() ? RunSummary::Outcome::Completed : RunSummary::Outcome::StatementFailed);
}

QTEST_GUILESS_MAIN(TestFailedMember)
#include "tst_failedmember.moc"
