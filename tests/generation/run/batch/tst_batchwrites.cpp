// The writes a run makes by batches of orders against those it makes step by step, as
// tst_batchwalk compares the reads: re-runs over earlier records, writes refused by the server
// in the middle of a batch (a removal that is shown and passed over, while the operator edits
// the ERP or the window behind its box; an insert or a bonus write that ends the run), another
// run taking the database over, and previews. Each scenario runs on two fresh databases loaded
// with the same script, step by step and by batches of 1, 3 or the default number of orders.
#include "BatchScript.h"
#include "TracedRun.h"

#include "run/GenerationRun.h"

#include <QHash>
#include <QtTest>

namespace {

using namespace BatchScript;
using namespace ErpRows;

const QString StatementFailure = QStringLiteral("Erro na consulta SQL. ERRO: ");

// A scenario, and a text the run must show or end with (the scenario did reach its point).
struct Scenario : TracedScenario {
    QString mustSee;
};

using NamedScenarios = QList<QPair<QString, Scenario>>;

NamedScenarios scenarios() {
    NamedScenarios scenarios;
    const auto add = [&](const QString& name, Scenario scenario) {
        scenario.script = Catalogue + scenario.script;
        scenario.today = Today;
        scenario.base = RunStart;
        scenarios.append({name, scenario});
    };

    const QString chain3 = chainOfThree();
    const QString fiveOrders = BatchScript::fiveOrders();

    {
        Scenario s;
        s.script = chain3 + Levels + fiveOrders + existing(1, 11, "PEDIDO", "A", "2");
        s.runTwice = true;
        s.betweenRuns = QStringLiteral("update nivel_comissao set percentual = percentual + 1;\n"
                                       "update graduacao_marketing set percentual = 6 where codigo = 5;\n"
                                       "update comissao_clie set status = 'F' where movimento = 2 and cliente = 12;\n"
                                       "update comissao_clie set status = 'F' where movimento = 3 and tipo = "
                                       "'BONIFICACAO' and cliente = 13;\n"
                                       "update cliente set ativo = 'N' where codigo = 13;\n");
        add("a second run replaces open records and keeps closed ones", s);
    }

    // Failures: a trigger refuses one write of order 3, whose earlier open records exist.
    const QString withOpenRecords = chain3 + Levels + fiveOrders + existing(3, 12, "PEDIDO", "A") +
                                    existing(3, 12, "BONIFICACAO", "A", "2") + existing(4, 13, "PEDIDO", "A");
    Scenario failingRemoval;
    failingRemoval.script = withOpenRecords;
    failingRemoval.failOperation = QStringLiteral("DELETE");
    failingRemoval.failCondition = QStringLiteral("OLD.tipo = 'PEDIDO' and OLD.cliente = 12 and OLD.movimento = 3");
    failingRemoval.failMessage = QStringLiteral("remocao bloqueada");
    failingRemoval.mustSee = StatementFailure + failingRemoval.failMessage;
    add("failing level removal", failingRemoval);
    {
        Scenario s = failingRemoval;
        // While the box is open: 13 (level 3 of order 3) is set inactive and given graduation
        // 2; buyer 100 gets sponsor 12, which the level walks of orders 4 and 5 start from
        // while their bonus walks start from 11, the sponsor the order statement read; and
        // 13's open record of order 4 is closed.
        s.atFirstBox = QStringLiteral("update cliente set ativo = 'N', graduacao = 2 where codigo = 13;\n"
                                      "update cliente set cliente = 12 where codigo = 100;\n"
                                      "update comissao_clie set status = 'F' where movimento = 4 and cliente = 13;\n");
        add("failing level removal, the ERP edited while its box is open", s);
    }
    {
        Scenario s = failingRemoval;
        s.companyAtFirstBox = 7;
        add("failing level removal, the company changed while its box is open", s);
    }
    {
        Scenario s = failingRemoval;
        s.script += existing(4, 11, "PEDIDO", "A") + existing(5, 11, "PEDIDO", "A");
        s.failCondition = QStringLiteral("OLD.tipo = 'PEDIDO' and ((OLD.cliente = 12 and OLD.movimento = 3) or "
                                         "(OLD.cliente = 11 and OLD.movimento in (4, 5)))");
        add("failing level removals in consecutive orders", s);
    }
    {
        // 11 and 12 sponsor each other over five levels: 11 is reached at levels 1, 3 and 5,
        // and each removal of the record this run wrote for it is refused (an earlier run's,
        // dated otherwise, is not). Orders 2 and 3 follow in the same batch.
        Scenario s;
        s.script = member(100, 11) + member(11, 12, "2") + member(12, 11, "5") + Levels + level(4, "2") +
                   level(5, "1") + order(1, 100) + order(2, 100, "300") + order(3, 100, "50") +
                   existing(1, 11, "PEDIDO", "A") + existing(2, 11, "PEDIDO", "A");
        s.failOperation = QStringLiteral("DELETE");
        s.failCondition = QStringLiteral("OLD.tipo = 'PEDIDO' and OLD.cliente = 11 and OLD.data = '2024-03-20'");
        s.failMessage = QStringLiteral("remocao bloqueada");
        s.mustSee = StatementFailure + s.failMessage;
        add("a member reached twice, the removal of its new record refused", s);
    }
    {
        Scenario s;
        s.script = withOpenRecords;
        s.failOperation = QStringLiteral("INSERT");
        s.failCondition = QStringLiteral("NEW.tipo = 'PEDIDO' and NEW.cliente = 12 and NEW.movimento = 3");
        s.failMessage = QStringLiteral("gravacao bloqueada");
        s.mustSee = s.failMessage;
        add("failing level insert", s);
    }
    {
        Scenario s;
        s.script = withOpenRecords;
        s.failOperation = QStringLiteral("DELETE");
        s.failCondition = QStringLiteral("OLD.tipo = 'BONIFICACAO' and OLD.cliente = 12 and OLD.movimento = 3");
        s.failMessage = QStringLiteral("bonus bloqueado");
        s.mustSee = s.failMessage;
        add("failing bonus removal", s);
    }
    {
        Scenario s;
        s.script = withOpenRecords;
        s.failOperation = QStringLiteral("INSERT");
        s.failCondition = QStringLiteral("NEW.tipo = 'BONIFICACAO' and NEW.cliente = 13 and NEW.movimento = 3");
        s.failMessage = QStringLiteral("bonus nao gravado");
        s.mustSee = s.failMessage;
        add("failing bonus insert", s);
    }

    {
        Scenario s;
        s.script = chain3 + Levels + fiveOrders;
        s.claimLostAtOrder = 3;
        s.mustSee = QStringLiteral("Esta geração deixou de ser a única a gravar neste banco");
        add("another run takes the database over at order 3", s);
    }

    {
        // Seventy orders of a chain of 45 members, 45 levels: 3,150 writes, more than one
        // multi-statement of writes holds (1 MB at most). The removal refused is in the second.
        Scenario s;
        QString members = member(100, 1001);
        QString levels;
        for (int codigo = 1001; codigo <= 1045; ++codigo)
            members += member(codigo, codigo < 1045 ? codigo + 1 : 0);
        for (int nivel = 1; nivel <= 45; ++nivel)
            levels += level(nivel, "0.1");
        QString orders;
        for (int codigo = 1; codigo <= 70; ++codigo)
            orders += order(codigo, 100, QString::number(10 * codigo));
        s.script = members + levels + orders + existing(69, 1030, "PEDIDO", "A") + existing(70, 1030, "PEDIDO", "A");
        s.failOperation = QStringLiteral("DELETE");
        s.failCondition = QStringLiteral("OLD.tipo = 'PEDIDO' and OLD.cliente = 1030 and OLD.movimento = 70");
        s.failMessage = QStringLiteral("remocao bloqueada");
        s.mustSee = StatementFailure + s.failMessage;
        add("writes over more than one multi-statement, a removal refused in the second", s);
    }

    // Previews: nothing written, the same counts of what would be replaced and left.
    {
        Scenario s;
        // 11 and 12 sponsor each other, both with earlier open records.
        s.script = member(100, 11) + member(11, 12, "2") + member(12, 11, "5") + Levels + level(4, "2") +
                   order(1, 100) + order(2, 100, "250") + existing(1, 11, "PEDIDO", "A") +
                   existing(1, 12, "BONIFICACAO", "A", "2") + existing(2, 12, "PEDIDO", "A", "2");
        s.preview = true;
        add("preview: a loop over earlier open records", s);
    }
    {
        Scenario s;
        s.script = chain3 + Levels + fiveOrders + existing(1, 11, "PEDIDO", "F") + existing(1, 12, "PEDIDO", "A") +
                   existing(2, 12, "PEDIDO", "A", "2") + existing(3, 13, "BONIFICACAO", "A", "2") +
                   existing(4, 30, "PEDIDO", "A") + existing(9, 11, "PEDIDO", "A");
        s.preview = true;
        add("preview: closed, replaced and left records", s);
    }
    {
        Scenario s = failingRemoval;
        s.preview = true;
        s.mustSee.clear(); // a preview removes nothing, so no trigger refuses it
        add("preview: a removal the server would refuse", s);
    }
    {
        // The count of member 12's open level records fails on the run's connection (the
        // column `empresa` is read through a function that refuses it there): the member is
        // shown and passed over, as a removal that fails. The test's own connection, which
        // made the table, reads it whole. The view reads through the key index, so that a closed-record
        // check filters member 12's open record by its status before the function sees it, whatever
        // order the server gives the conditions (on utf8mb4 tables it puts the function first).
        Scenario s;
        s.script = chain3 + Levels + fiveOrders + existing(2, 12, "PEDIDO", "A") + existing(2, 11, "PEDIDO", "A") +
                   "create table conexao_de_teste (id bigint);\n"
                   "insert into conexao_de_teste select connection_id();\n"
                   "rename table comissao_clie to comissao_guardada;\n"
                   "create function empresa_de(empresa int, cliente int, status char(1)) returns int deterministic "
                   "begin if cliente = 12 and status = 'A' and connection_id() <> (select id from "
                   "conexao_de_teste) then signal sqlstate '45000' set message_text = 'contagem bloqueada'; end "
                   "if; return empresa; end;\n"
                   "create view comissao_clie as select codigo, usuario, empresa_de(empresa, cliente, status) as "
                   "empresa, data, data_movimento, movimento, tipo, cliente, valor, comissao, percentual, status, "
                   "previsao, nivel from comissao_guardada force index (idx_comissao_movimento);\n";
        s.preview = true;
        s.mustSee = StatementFailure + "contagem bloqueada";
        add("preview: a count that fails", s);
    }
    {
        Scenario s;
        s.script =
            chain3 + Levels + fiveOrders + existing(2, 11, "PEDIDO", "A", "2") + existing(3, 11, "PEDIDO", "A", "1");
        s.companyPerOrder = true;
        s.preview = true;
        add("preview: company changed as orders are let in", s);
    }
    return scenarios;
}

Scenario named(const QString& name) {
    for (const auto& [other, scenario] : scenarios()) {
        if (other == name)
            return scenario;
    }
    return {};
}

// The step-by-step road of a scenario, walked once for all its batch sizes.
const RunTrace& stepTrace(const QString& name, const Scenario& scenario) {
    static QHash<QString, RunTrace> traces;
    if (!traces.contains(name))
        traces.insert(name, traceRun(scenario, 0));
    return traces[name];
}

const QList<int> BatchSizes{1, 3, GenerationRun::DefaultBatchOrders};

} // namespace

Q_DECLARE_METATYPE(Scenario)

class TestBatchWrites : public QObject {
    Q_OBJECT

private slots:
    void batchesWriteWhatStepsWrite_data();
    void batchesWriteWhatStepsWrite();
    void barAndWindowPaced_data();
    void barAndWindowPaced();
};

void TestBatchWrites::batchesWriteWhatStepsWrite_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<Scenario>("scenario");
    QTest::addColumn<int>("batchOrders");
    for (const auto& [name, scenario] : scenarios()) {
        for (const int batchOrders : BatchSizes)
            QTest::newRow(qPrintable(QStringLiteral("%1, batches of %2").arg(name).arg(batchOrders)))
                << name << scenario << batchOrders;
    }
}

void TestBatchWrites::batchesWriteWhatStepsWrite() {
    QFETCH(QString, name);
    QFETCH(Scenario, scenario);
    QFETCH(int, batchOrders);

    const RunTrace& steps = stepTrace(name, scenario);
    QVERIFY2(steps.setupErrors.isEmpty(), qPrintable(steps.setupErrors.join('\n')));
    QCOMPARE(steps.fallbacks, QStringList());
    QVERIFY2(!steps.events.isEmpty(), "the scenario walks nothing");
    if (!scenario.mustSee.isEmpty())
        QVERIFY2((steps.messages + steps.window).join('\n').contains(scenario.mustSee),
                 qPrintable(QStringLiteral("never saw: ") + scenario.mustSee));

    const RunTrace batches = traceRun(scenario, batchOrders);
    QVERIFY2(batches.setupErrors.isEmpty(), qPrintable(batches.setupErrors.join('\n')));
    // Only a failed write takes the step-by-step road, and it tells nobody.
    QCOMPARE(batches.fallbacks, QStringList());
    // The claim is asked for as each order is let in, and a batch lets its orders in before it
    // sends their writes: a run that finds at order 3 that another run has the database sends
    // none of the writes it gathered for the batch (the other run makes them), where a
    // step-by-step run had written orders 1 and 2 before it asked. It ends the same way.
    if (scenario.claimLostAtOrder > 1 && batchOrders > 1) {
        QCOMPARE(batches.rows, QStringList());
        QCOMPARE(batches.messages, steps.messages);
        QCOMPARE(batches.window, steps.window);
        return;
    }
    compareTraces(batches, steps);
}

// The bar stands on each order as its writes are finished, as step by step; the window is let
// through once per order, and again for the orders after a failed write: they are let in
// afresh in the next batch, so that a box typed into meanwhile counts for them.
void TestBatchWrites::barAndWindowPaced_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("batchOrders");
    QTest::addColumn<bool>("letThroughAgain"); // the window is let through more often

    for (const int batchOrders : BatchSizes) {
        // The failure is at order 3 of 5: a batch of 3 ends there, the default one goes on.
        const bool ordersAfterFailure = batchOrders > 3;
        QTest::newRow(qPrintable(QStringLiteral("plain, batches of %1").arg(batchOrders)))
            << "a second run replaces open records and keeps closed ones" << batchOrders << false;
        QTest::newRow(qPrintable(QStringLiteral("failing removal, batches of %1").arg(batchOrders)))
            << "failing level removal" << batchOrders << ordersAfterFailure;
        QTest::newRow(qPrintable(QStringLiteral("failing insert, batches of %1").arg(batchOrders)))
            << "failing level insert" << batchOrders << ordersAfterFailure;
    }
}

void TestBatchWrites::barAndWindowPaced() {
    QFETCH(QString, name);
    QFETCH(int, batchOrders);
    QFETCH(bool, letThroughAgain);

    const Scenario scenario = named(name);
    QVERIFY2(!scenario.script.isEmpty(), qPrintable(name));
    const RunTrace& steps = stepTrace(name, scenario);
    QVERIFY2(steps.setupErrors.isEmpty(), qPrintable(steps.setupErrors.join('\n')));
    const RunTrace batches = traceRun(scenario, batchOrders);
    QVERIFY2(batches.setupErrors.isEmpty(), qPrintable(batches.setupErrors.join('\n')));

    QCOMPARE(batches.bars, steps.bars);
    QCOMPARE(batches.window, steps.window); // how the run ended, with the bar
    if (letThroughAgain)
        QVERIFY2(batches.letThrough > steps.letThrough, qPrintable(QString::number(batches.letThrough)));
    else
        QCOMPARE(batches.letThrough, steps.letThrough);
}

QTEST_GUILESS_MAIN(TestBatchWrites)
#include "tst_batchwrites.moc"
