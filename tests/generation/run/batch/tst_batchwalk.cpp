// The facts a run reads by batches of orders against those it reads step by step: each
// scenario runs on two fresh databases loaded with the same script, once step by step
// (setBatchOrders(0)) and once by batches of 1, 3 or the default number of orders, and both
// must leave the same comissao_clie rows (every column, codes included, so the writes came in
// the same order), the same figures and events of the run, the same decisions of the walks,
// the same messages with the bar on the same order, and the same bar at the end. The batched
// run must never have fallen back to the step-by-step road but where a read of the batch
// fails. Writes that fail, re-runs and previews: tst_batchwrites.
#include "BatchScript.h"
#include "TracedRun.h"

#include "run/GenerationRun.h"

#include <QHash>
#include <QtTest>

namespace {

using namespace BatchScript;
using namespace ErpRows;

// A scenario, and a text the run must show or end with (the scenario did reach its point).
struct Scenario : TracedScenario {
    QString mustSee;
    // A read of the batch fails: the batch is walked step by step instead, and must show
    // its failure as the step-by-step run does.
    bool readFails = false;
};

} // namespace

Q_DECLARE_METATYPE(Scenario)

class TestBatchWalk : public QObject {
    Q_OBJECT

private slots:
    void batchesReadWhatStepsRead_data();
    void batchesReadWhatStepsRead();
};

void TestBatchWalk::batchesReadWhatStepsRead_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<Scenario>("scenario");
    QTest::addColumn<int>("batchOrders");

    QList<QPair<QString, Scenario>> scenarios;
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
        // 99 and 98 have no row; buyer 300 has none either.
        s.script = member(100, 11, "5") + member(11, 99, "8") + member(200, 98, "2") + Levels + order(1, 100) +
                   order(2, 300) + order(3, 200) + order(4, 100, "200");
        add("missing member and a sponsor code with no row", s);
    }
    {
        Scenario s;
        // -5 has a row, -6 and -7 none; 0 has a row, which a sponsor code 0 never reaches, but
        // an order of buyer 0 starts from it.
        s.script = member(100, 11) + member(11, -5, "5") + member(-5, 0, "8") + member(200, 21, "2") +
                   member(21, -6, "5") + member(300, 0) + member(0, 12, "8") + member(12, 0, "2") +
                   member(400, -7, "2") + Levels + order(1, 100) + order(2, 200) + order(3, 300) + order(4, 400) +
                   order(5, 0);
        add("negative and zero sponsor codes", s);
    }
    {
        Scenario s;
        // 12's graduation has no percentage, 14 has no graduation, 21's graduation has no row.
        s.script = member(100, 11) + member(11, 12, "2") + member(12, 13, "7") + member(13, 14, "5") +
                   member(14, 15, "NULL") + member(15, 0, "8") + member(200, 21) + member(21, 22, "99") +
                   member(22, 0, "8") + member(300, 12, "8") + Levels + order(1, 100) + order(2, 200) + order(3, 300) +
                   order(4, 100, "77.77");
        add("graduations: none, without a percentage, without a row", s);
    }
    {
        Scenario s;
        // Buyer 100 (minimum 150) and sponsor 11 (minimum 100) buy on the 15th, 16th and 17th,
        // with walked orders, open ones and orders without commission items: 100 reaches its
        // minimum on the 15th and the 17th, 11 on the 17th only (exactly).
        s.script = member(100, 11, "NULL", "'S'", "150") + member(11, 12, "NULL", "'S'", "100") + member(12, 0) +
                   Levels + order(1, 100, "1000", "50", "100", "2024-03-15") +
                   order(2, 100, "1000", "50", "100", "2024-03-16") + order(3, 100, "500", "50", "60", "2024-03-15") +
                   order(4, 11, "300", "50", "40", "2024-03-16") + order(5, 11, "300", "50", "40", "2024-03-17") +
                   order(6, 100, "1000", "50", "200", "2024-03-17") + purchase(50, 11, "60", "2024-03-15") +
                   purchase(51, 11, "40", "2024-03-15", "A") + purchase(52, 11, "30", "2024-03-16") +
                   purchase(53, 11, "500", "2024-03-14") + purchase(54, 100, "-20", "2024-03-16") +
                   purchase(55, 11, "60", "2024-03-17") + purchase(56, 100, "500", "2024-03-17", "A");
        add("minimum purchase summed over the closing day", s);
    }
    {
        Scenario s;
        // 11 's', 12 NULL, 13 'N', 14 'S'; buyers 100 (no minimum), 200 (500, not reached),
        // 300 (50, reached by its order), 400 (inactive, no minimum).
        s.script = member(100, 11) + member(11, 12, "NULL", "'s'") + member(12, 13, "NULL", "NULL") +
                   member(13, 14, "NULL", "'N'") + member(14, 15) + member(15, 0, "NULL", "'S'") +
                   member(200, 11, "NULL", "'S'", "500") + member(300, 14, "NULL", "'S'", "50") +
                   member(400, 14, "NULL", "'N'", "0") + Levels + level(4, "2") + level(5, "1") + order(1, 100) +
                   order(2, 200, "1000", "50", "100") + order(3, 300, "1000", "50", "60") + order(4, 400);
        add("active flags and the buyer's minimum", s);
    }
    {
        Scenario s;
        // 11 and 12 sponsor each other; 200 and 21 too, through the buyer.
        s.script = member(100, 11) + member(11, 12, "2") + member(12, 11, "5") + member(200, 21, "5") +
                   member(21, 200, "8") + Levels + level(4, "2") + level(5, "1") + order(1, 100) + order(2, 200) +
                   order(3, 100, "250") + existing(1, 11, "PEDIDO", "A") + existing(1, 12, "BONIFICACAO", "A", "2");
        add("a loop in the sponsor tree", s);
    }
    QString deepLevels;
    for (int nivel = 1; nivel <= 45; ++nivel)
        deepLevels += level(nivel, "0.5");
    {
        Scenario s;
        // 100 → 1001 → … → 1040: 40 members, graduations without a percentage but three.
        s.script = member(100, 1001) + chain(codesFrom(1001, 40), 0, "7", {{1010, "2"}, {1035, "5"}, {1040, "8"}}) +
                   deepLevels + order(1, 100) + order(2, 1020) + order(3, 100, "10");
        add("a chain deeper than one read", s);
    }
    {
        Scenario s;
        // The same chain, its top sponsored by 1005.
        s.script = member(100, 1001) + chain(codesFrom(1001, 40), 1005, "7", {{1010, "2"}, {1038, "5"}}) + deepLevels +
                   order(1, 100) + order(2, 1030);
        add("a deep chain with a loop at its top", s);
    }
    {
        Scenario s;
        // Closed records: the run's company, another company, a lower-case status and kind,
        // a NULL company; a closed bonus; open records of this company and of another.
        s.script = chain3 + Levels + order(1, 100) + order(2, 100) + order(3, 100) + existing(1, 11, "PEDIDO", "F") +
                   existing(1, 12, "PEDIDO", "F", "2") + existing(1, 13, "PEDIDO", "f") +
                   existing(2, 12, "pedido", "F") + existing(2, 11, "PEDIDO", "F", "NULL") +
                   existing(1, 11, "BONIFICACAO", "F") + existing(3, 11, "PEDIDO", "A") +
                   existing(3, 11, "PEDIDO", "A", "2") + existing(3, 13, "BONIFICACAO", "A", "2");
        add("closed records of this company and of others", s);
    }
    {
        Scenario s;
        // Order k is walked for company k: the closed records of orders 2 and 4 are those
        // companies', order 3's is company 1's.
        s.script = chain3 + Levels + fiveOrders + existing(2, 11, "PEDIDO", "F", "2") +
                   existing(3, 11, "PEDIDO", "F", "1") + existing(4, 12, "PEDIDO", "F", "4") +
                   existing(5, 12, "PEDIDO", "A", "1") + existing(5, 12, "PEDIDO", "A", "5");
        s.companyPerOrder = true;
        add("company changed as orders are let in", s);
    }
    {
        Scenario s;
        s.script = member(100, 11) + member(11, 12, "2") + member(12, 13, "5") + member(13, 14, "8") + member(14, 0) +
                   member(200, 11) + level(1, "10", 1) + level(2, "0") + level(3, "NULL") + level(4, "2.5") +
                   order(1, 100) + order(2, 100, "1000", "0") + order(3, 100, "1000", "NULL") +
                   order(4, 100, "100", "50", "0", "2024-03-15", "100") + order(5, 100, "-50") +
                   order(6, 200, "333.33", "33.33") + order(7, 100, "100", "50", "0", "2024-03-15", "150") +
                   order(8, 200, "999.99", "7.77");
        add("fixed amount, percentages 0 and NULL, net value not positive", s);
    }
    {
        Scenario s;
        // Orders 1 to 3 have no positive net value: the table is read at order 4.
        s.script = chain3 + order(1, 100, "100", "50", "0", "2024-03-15", "100") + order(2, 100, "-5") +
                   order(3, 100, "0") + order(4, 100, "1000", "0") + order(5, 100) + existing(5, 11, "PEDIDO", "A");
        s.mustSee = QStringLiteral("Atenção! É necessário definir os níveis de comissão para poder continuar!");
        add("empty level table", s);
    }

    {
        Scenario s;
        // The closed-record check cannot run: each member it is asked for is shown and left
        // alone. Nobody has a graduation, so no bonus is written either.
        s.script = member(100, 11) + member(11, 12) + member(12, 0) + member(200, 12) + Levels + order(1, 100) +
                   order(2, 200) + order(3, 100, "10") +
                   "alter table comissao_clie change status situacao char(1) null;\n";
        s.readFails = true;
        s.mustSee = QStringLiteral("Unknown column 'status'");
        add("the closed-record check fails", s);
    }
    {
        Scenario s;
        // Graduation 8 is read through a function that fails: order 2's walk reaches it and the
        // run ends there, after order 1.
        s.script = member(100, 11, "2") + member(11, 0, "5") + member(200, 21) + member(21, 0, "8") + Levels +
                   order(1, 100) + order(2, 200) + order(3, 100) +
                   "rename table graduacao_marketing to graduacao_guardada;\n"
                   "create function percentual_de(codigo int, percentual double) returns double deterministic "
                   "begin if codigo = 8 then signal sqlstate '45000' set message_text = 'graduacao bloqueada'; "
                   "end if; return percentual; end;\n"
                   "create view graduacao_marketing as select codigo, descricao, percentual_de(codigo, percentual) "
                   "as percentual from graduacao_guardada;\n";
        s.readFails = true;
        s.mustSee = QStringLiteral("graduacao bloqueada");
        add("a lookup that fails ends the run", s);
    }

    // Previews of some of them: the same counts and messages, nothing written.
    const QStringList previewed{"a loop in the sponsor tree", "closed records of this company and of others",
                                "empty level table", "the closed-record check fails",
                                "a lookup that fails ends the run"};
    for (const QString& name : previewed) {
        const auto found =
            std::find_if(scenarios.cbegin(), scenarios.cend(), [&](const auto& named) { return named.first == name; });
        if (found == scenarios.cend())
            qFatal("no scenario named %s", qPrintable(name));
        Scenario s = found->second;
        s.preview = true;
        scenarios.append({QStringLiteral("preview: ") + name, s});
    }

    for (const auto& [name, scenario] : std::as_const(scenarios)) {
        for (const int batchOrders : {1, 3, GenerationRun::DefaultBatchOrders})
            QTest::newRow(qPrintable(QStringLiteral("%1, batches of %2").arg(name).arg(batchOrders)))
                << name << scenario << batchOrders;
    }
}

void TestBatchWalk::batchesReadWhatStepsRead() {
    QFETCH(QString, name);
    QFETCH(Scenario, scenario);
    QFETCH(int, batchOrders);

    // The step-by-step road of each scenario, walked once for all its batch sizes.
    static QHash<QString, RunTrace> stepTraces;
    if (!stepTraces.contains(name))
        stepTraces.insert(name, traceRun(scenario, 0));
    const RunTrace& steps = stepTraces[name];
    QVERIFY2(steps.setupErrors.isEmpty(), qPrintable(steps.setupErrors.join('\n')));
    QCOMPARE(steps.fallbacks, QStringList());
    QVERIFY2(!steps.events.isEmpty(), "the scenario walks nothing");
    if (!scenario.mustSee.isEmpty())
        QVERIFY2((steps.messages + steps.window).join('\n').contains(scenario.mustSee),
                 qPrintable(QStringLiteral("never saw: ") + scenario.mustSee));

    const RunTrace batches = traceRun(scenario, batchOrders);
    QVERIFY2(batches.setupErrors.isEmpty(), qPrintable(batches.setupErrors.join('\n')));
    if (scenario.readFails)
        QVERIFY2(!batches.fallbacks.isEmpty(), "the batch was read whole");
    else
        QCOMPARE(batches.fallbacks, QStringList());
    compareTraces(batches, steps);
}

QTEST_GUILESS_MAIN(TestBatchWalk)
#include "tst_batchwalk.moc"
