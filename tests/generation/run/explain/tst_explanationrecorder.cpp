// The explanation of an order against the real server: the decisions the walks tell for each
// order, one case per reason with the data that causes it, and the records it shows equal to
// those the run right after it leaves for that order, on a table it left untouched.
#include "ErpRows.h"
#include "EventText.h"
#include "RunScenario.h"

#include "core/Errors.h"
#include "run/GenerationRun.h"
#include "run/RunSummary.h"
#include "run/explain/ExplanationRecorder.h"

#include <QtTest>
#include <functional>

namespace {

// Runs scenarios built from SQL text through the generator twice: first in preview with a recorder
// attached, then for real. In the table-driven test the recorder's decisions become short lines of
// text to compare with a row's expected trace, and its predicted records must equal those the real
// run reports for the same order. The recorder serves as both run observer and walk observer;
// after the run come finish, then readDetails with the generator's session, then the explanations.
// Both runs use the fixed date declared here. The second test checks several orders at once and
// how records already in the table are split.
const QDate Today(2024, 3, 20);

// Levels of 5, 3 and 1 %, graduations of 2, 5 and 8 %, a commission product (10) and one
// that pays none (20).
const QString Catalogue =
    ErpRows::groups(
        {{1, QStringLiteral("comissiona"), QStringLiteral("S")}, {2, QStringLiteral("frete"), QStringLiteral("N")}}) +
    ErpRows::products({{10, QStringLiteral("kit"), 1}, {20, QStringLiteral("frete"), 2}}) +
    ErpRows::levels({{1, QStringLiteral("5"), 0}, {2, QStringLiteral("3"), 0}, {3, QStringLiteral("1"), 0}}) +
    ErpRows::graduations({{2, QStringLiteral("dois"), QStringLiteral("2")},
                          {5, QStringLiteral("cinco"), QStringLiteral("5")},
                          {8, QStringLiteral("oito"), QStringLiteral("8")}});

// The graduation goes into the row as raw SQL, so the default is the bare word NULL and a code is
// passed as "2"; the active flag gets its quotes here. A sponsor of 0 ends the chain.
QString member(int codigo, int patrocinador, const QString& graduacao = QStringLiteral("NULL"),
               const QString& ativo = QStringLiteral("S"), int minimo = 0) {
    return ErpRows::member(codigo, patrocinador, graduacao, QLatin1Char('\'') + ativo + QLatin1Char('\''),
                           QString::number(minimo));
}

// A row of the order table, beside the run's own Order.
using OrderRow = ErpRows::Order;

// Order 1 of buyer 100, closed 2024-03-15: one commission item of 1000 at 50 %, unless
// `change` says otherwise.
QString order(const std::function<void(OrderRow&)>& change = {}) {
    OrderRow o;
    // The default argument is an empty std::function, and calling one throws
    // std::bad_function_call, hence the test. A change edits the row before it becomes SQL, so a
    // date must bring its own quotes.
    if (change)
        change(o);
    return ErpRows::order(o);
}

// Yields a closed record of the level kind only. The closed bonus case calls ErpRows::existing
// itself with BONIFICACAO, because the two walks look at separate kinds of record.
QString closedRecord(int movimento, int cliente) {
    return ErpRows::existing(movimento, cliente, QStringLiteral("PEDIDO"), QStringLiteral("F"));
}

// The switch has no default, so compilers that check enum switches can report a value added later.
// "taken" and "unexplained" are expected by no row: an order left out without a proper reason
// therefore fails its case.
QString absenceName(OrderExplanation::Absence absence) {
    switch (absence) {
    case OrderExplanation::Absence::None:
        return "taken";
    case OrderExplanation::Absence::NotFound:
        return "not found";
    case OrderExplanation::Absence::NotClosed:
        return "not closed";
    case OrderExplanation::Absence::OutsidePeriod:
        return "outside the period";
    case OrderExplanation::Absence::OtherMovementType:
        return "other movement type";
    case OrderExplanation::Absence::NoCommissionItem:
        return "no commission item";
    case OrderExplanation::Absence::Unexplained:
        return "unexplained";
    }
    return "?";
}

// The wording is part of the expected traces, so changing a text here means changing the rows too.
// The rows below cover all seven decisions.
QString levelName(WalkObserver::LevelDecision decision) {
    using D = WalkObserver::LevelDecision;
    switch (decision) {
    case D::Paid:
        return "paid";
    case D::EndOfChain:
        return "end of chain";
    case D::NotActive:
        return "not active";
    case D::BelowMinimum:
        return "below minimum";
    case D::BuyerBelowMinimum:
        return "buyer below minimum";
    case D::ClosedRecord:
        return "closed record";
    case D::CheckFailed:
        return "check failed";
    }
    return "?";
}

// Tells why the level walk as a whole stopped, apart from the last step's own decision: a walk can
// end as "levels exhausted" right after a paid step.
QString levelEndName(WalkObserver::LevelWalkEnd end) {
    using E = WalkObserver::LevelWalkEnd;
    switch (end) {
    case E::BaseNotPositive:
        return "base not positive";
    case E::EndOfChain:
        return "end of chain";
    case E::LevelsExhausted:
        return "levels exhausted";
    }
    return "?";
}

// Has no "end of chain", unlike the level decisions: the bonus walk records no step for member 0,
// and reaching it shows only in the walk's end.
QString bonusName(WalkObserver::BonusDecision decision) {
    using D = WalkObserver::BonusDecision;
    switch (decision) {
    case D::Paid:
        return "paid";
    case D::NotAboveHighest:
        return "not above highest";
    case D::NoGraduation:
        return "no graduation";
    case D::ClosedRecord:
        return "closed record";
    }
    return "?";
}

// "no graduation" is both a step's decision and a walk's end, so a trace that stops there carries
// it twice, on the member's line and on the closing line.
QString bonusEndName(WalkObserver::BonusWalkEnd end) {
    using E = WalkObserver::BonusWalkEnd;
    switch (end) {
    case E::EndOfChain:
        return "end of chain";
    case E::NoGraduation:
        return "no graduation";
    case E::MetAgain:
        return "met again";
    }
    return "?";
}

// The order's explanation in short words: why it is left out, or its decisions one by one.
QStringList traceOf(const OrderExplanation& e) {
    // The tests run from the most final outcome down. An order left out gives one line with its
    // reason; one taken but without a positive net value gives one line with that value; only a
    // paid order goes on to its walks.
    if (!e.taken)
        return {"left out: " + absenceName(e.absence)};
    QStringList trace;
    if (!e.order.paid)
        return {"net value not positive: " + amountText(e.order.valorLiquido)};
    // An order without a recorded base would show -1, which no row expects, so it cannot pass for
    // the case whose base is really 0.
    trace << "base " + amountText(e.base.value_or(-1));
    // The buyer's line depends on the buyer having been judged. With a base of 0 it is absent, and
    // the trace goes from "base 0" straight to the end of the levels.
    if (e.buyer)
        trace << QStringLiteral("buyer %1 of %2: %3")
                     .arg(amountText(e.buyer->bought), amountText(e.buyer->minimum),
                          e.buyer->reached ? QStringLiteral("reached") : QStringLiteral("below"));
    // The amount is added only to paid steps, so a commission stored on any other step would not
    // be noticed by the trace.
    for (const WalkObserver::LevelStep& step : e.levels)
        trace << QStringLiteral("level %1 member %2: %3%4")
                     .arg(step.nivel)
                     .arg(step.membro)
                     .arg(levelName(step.decision),
                          step.decision == WalkObserver::LevelDecision::Paid ? " " + amountText(step.comissao) : "");
    if (e.levelEnd)
        trace << "levels end: " + levelEndName(*e.levelEnd);
    for (const WalkObserver::BonusStep& step : e.bonuses)
        trace << QStringLiteral("bonus member %1 (%2 over %3): %4%5")
                     .arg(step.membro)
                     .arg(amountText(step.percentual), amountText(step.highestBelow), bonusName(step.decision),
                          step.decision == WalkObserver::BonusDecision::Paid ? " " + amountText(step.comissao) : "");
    // The number after the reason is 0 in the rows, except when the walk meets a member again:
    // there it names that member, as in "met again 11".
    if (e.bonusEnd)
        trace << QStringLiteral("bonus end: %1 %2").arg(bonusEndName(*e.bonusEnd)).arg(e.bonusNext);
    return trace;
}

// Turning records into lines lets QCOMPARE print the differing entry. The lists are compared in
// sequence, so the order of the records counts as well as their content.
QStringList rowsOf(const QList<CommissionRecord>& records) {
    QStringList rows;
    for (const CommissionRecord& record : records)
        rows << recordLine(record);
    return rows;
}

} // namespace

class TestExplanationRecorder : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs this slot with the test by the _data suffix, so the two must be renamed
    // together.
    void explainsEachDecision_data();
    void explainsEachDecision();
    void explainsSeveralOrdersAndTheirOpenRecords();
};

// Each row holds the SQL added to the catalogue, the order to explain and the expected trace.
// Levels are paid on the commission base, 1000 at 50 % = 500, so 5 % gives 25; bonuses are paid on
// the 1000 itself, so 2 % gives 20.
void TestExplanationRecorder::explainsEachDecision_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<qint64>("pedido");
    QTest::addColumn<QStringList>("trace");

    // Buyer 100, then 11 (2 %), 12 (5 %), 13 (8 %) and 14 without graduation. The three levels end
    // at 13 while the bonus walk goes on to 14. The rows for orders left out reuse this chain,
    // which would pay, so the cause lies in the order alone.
    const QString chain =
        member(100, 11) + member(11, 12, "2") + member(12, 13, "5") + member(13, 14, "8") + member(14, 0);
    // clang-format off
    QTest::newRow("paid up the chain: levels run out, the bonus stops at a member without graduation")
        << chain + order() << qint64(1) << QStringList{
            "base 500", "buyer 0 of 0: reached",
            "level 1 member 11: paid 25", "level 2 member 12: paid 15", "level 3 member 13: paid 5",
            "levels end: levels exhausted",
            "bonus member 11 (2 over 0): paid 20", "bonus member 12 (5 over 2): paid 30",
            "bonus member 13 (8 over 5): paid 30", "bonus member 14 (0 over 8): no graduation",
            "bonus end: no graduation 0"};
    // The level walk still had a level to give, so it records a step for member 0 before ending;
    // the bonus walk ends without such a step.
    QTest::newRow("end of the chain in both walks")
        << member(100, 11) + member(11, 0, "2") + order() << qint64(1) << QStringList{
            "base 500", "buyer 0 of 0: reached",
            "level 1 member 11: paid 25", "level 2 member 0: end of chain", "levels end: end of chain",
            "bonus member 11 (2 over 0): paid 20", "bonus end: end of chain 0"};
    QTest::newRow("buyer without a sponsor")
        << member(100, 0) + order() << qint64(1) << QStringList{
            "base 500", "buyer 0 of 0: reached", "level 1 member 0: end of chain", "levels end: end of chain",
            "bonus end: end of chain 0"};
    // Member 12 is paid 3 % of 500 = 15, not the 25 of the first level: an inactive member uses up
    // the level.
    QTest::newRow("inactive member: the level is lost, the next member takes the next level")
        << member(100, 11) + member(11, 12, "NULL", "N") + member(12, 0) + order() << qint64(1) << QStringList{
            "base 500", "buyer 0 of 0: reached",
            "level 1 member 11: not active", "level 2 member 12: paid 15", "level 3 member 0: end of chain",
            "levels end: end of chain", "bonus member 11 (0 over 0): no graduation", "bonus end: no graduation 0"};
    QTest::newRow("member below the member's minimum")
        << member(100, 11) + member(11, 0, "NULL", "S", 500) + order() << qint64(1) << QStringList{
            "base 500", "buyer 0 of 0: reached",
            "level 1 member 11: below minimum", "level 2 member 0: end of chain", "levels end: end of chain",
            "bonus member 11 (0 over 0): no graduation", "bonus end: no graduation 0"};
    // The minimum sits on buyer 100 here, not on the member, and 499 falls one short of 500. The
    // bonus ignores it: 2 % of 1000 = 20.
    QTest::newRow("buyer below the buyer's minimum: nobody is paid a level, the bonus still is")
        << member(100, 11, "NULL", "S", 500) + member(11, 0, "2") +
               order([](OrderRow& o) { o.soma = "499"; }) << qint64(1) << QStringList{
            "base 500", "buyer 499 of 500: below",
            "level 1 member 11: buyer below minimum", "level 2 member 0: end of chain", "levels end: end of chain",
            "bonus member 11 (2 over 0): paid 20", "bonus end: end of chain 0"};
    QTest::newRow("closed record of the member")
        << member(100, 11) + member(11, 12) + member(12, 0) + order() + closedRecord(1, 11) << qint64(1)
        << QStringList{
            "base 500", "buyer 0 of 0: reached",
            "level 1 member 11: closed record", "level 2 member 12: paid 15", "level 3 member 0: end of chain",
            "levels end: end of chain", "bonus member 11 (0 over 0): no graduation", "bonus end: no graduation 0"};
    // The closed bonus was paid at 5 %: the member above earns only the difference above it.
    QTest::newRow("closed bonus of the member")
        << member(100, 11) + member(11, 12, "5") + member(12, 0, "8") + order() +
               ErpRows::existing(1, 11, QStringLiteral("BONIFICACAO"), QStringLiteral("F"), QStringLiteral("2"))
        << qint64(1) << QStringList{
            "base 500", "buyer 0 of 0: reached",
            "level 1 member 11: paid 25", "level 2 member 12: paid 15", "level 3 member 0: end of chain",
            "levels end: end of chain", "bonus member 11 (5 over 0): closed record",
            "bonus member 12 (8 over 5): paid 30", "bonus end: end of chain 0"};
    // Renaming the status column makes the query that reads it fail. The level counts as lost, the
    // walk goes on, and the run must still end as Completed. Member 11 has no graduation, so the
    // bonus walk stops before any payment.
    QTest::newRow("failing closed-record check")
        << member(100, 11) + member(11, 0) + order() +
               "alter table comissao_clie change status situacao char(1) null;\n" << qint64(1) << QStringList{
            "base 500", "buyer 0 of 0: reached",
            "level 1 member 11: check failed", "level 2 member 0: end of chain", "levels end: end of chain",
            "bonus member 11 (0 over 0): no graduation", "bonus end: no graduation 0"};
    // At 0 % the base is 0 and the level walk ends before its first step. The bonus does not
    // depend on that base: 5 % of 1000 = 50.
    QTest::newRow("commission base not positive: no level, the bonus still paid")
        << member(100, 11) + member(11, 0, "5") + order([](OrderRow& o) { o.perccomissao = "0"; }) << qint64(1) << QStringList{
            "base 0", "levels end: base not positive",
            "bonus member 11 (5 over 0): paid 50", "bonus end: end of chain 0"};
    // Covers both a lower graduation, 2 over 5, and an equal one, 5 over 5: only a strictly higher
    // one earns a difference. Neither stops the walk, which continues to the end of the chain.
    QTest::newRow("not above the highest met below")
        << member(100, 11) + member(11, 12, "5") + member(12, 13, "2") + member(13, 0, "5") + order()
        << qint64(1) << QStringList{
            "base 500", "buyer 0 of 0: reached",
            "level 1 member 11: paid 25", "level 2 member 12: paid 15", "level 3 member 13: paid 5",
            "levels end: levels exhausted",
            "bonus member 11 (5 over 0): paid 50", "bonus member 12 (2 over 5): not above highest",
            "bonus member 13 (5 over 5): not above highest", "bonus end: end of chain 0"};
    // Members 11 and 12 sponsor each other. The level walk goes round until its three levels run
    // out; the bonus walk stops on returning to 11, before paying it again.
    QTest::newRow("member reached twice: paid twice in the level walk, met again in the bonus walk")
        << member(100, 11) + member(11, 12, "2") + member(12, 11, "5") + order() << qint64(1) << QStringList{
            "base 500", "buyer 0 of 0: reached",
            "level 1 member 11: paid 25", "level 2 member 12: paid 15", "level 3 member 11: paid 5",
            "levels end: levels exhausted",
            "bonus member 11 (2 over 0): paid 20", "bonus member 12 (5 over 2): paid 30",
            "bonus end: met again 11"};
    // Order 1 exists and would be paid, so an explanation that took any order but the one asked
    // for would show.
    QTest::newRow("left out: no such order")
        << chain + order() << qint64(99) << QStringList{"left out: not found"};
    QTest::newRow("left out: not closed")
        << chain + order([](OrderRow& o) { o.status = "A"; }) << qint64(1) << QStringList{"left out: not closed"};
    QTest::newRow("left out: closed before the period")
        << chain + order([](OrderRow& o) { o.data = "'2024-02-29'"; }) << qint64(1)
        << QStringList{"left out: outside the period"};
    QTest::newRow("left out: another movement type")
        << chain + order([](OrderRow& o) { o.tipomovimento = "2"; }) << qint64(1) << QStringList{"left out: other movement type"};
    QTest::newRow("left out: no item of a commission-generating group")
        << chain + order([](OrderRow& o) { o.produto = 20; }) << qint64(1) << QStringList{"left out: no commission item"};
    // 1000 of items less 1000 of interest leaves 0, which already counts as not positive. The
    // order is still taken, so this is not one of the "left out" reasons.
    QTest::newRow("walked but not paid: interest equals the items' total")
        << chain + order([](OrderRow& o) { o.juros = "1000"; }) << qint64(1)
        << QStringList{"net value not positive: 0"};
    // clang-format on
}

// The explanation writes nothing; the run right after it leaves, for the order, exactly the
// records the explanation showed.
void TestExplanationRecorder::explainsEachDecision() {
    QFETCH(QString, script);
    QFETCH(qint64, pedido);
    QFETCH(QStringList, trace);

    RunScenario scenario(Catalogue + script, Today);
    QVERIFY2(scenario.isReady(), qPrintable(scenario.error()));
    scenario.window.setBaseDate(QDate(2024, 3, 1));
    scenario.window.tipoMovimento = 1;
    // Taken before the preview, since some rows start with closed records: the table must come out
    // equal to this list, not empty.
    const QStringList before = scenario.db.commissions();

    ExplanationRecorder recorder({pedido});
    scenario.generator.setPreview(true);
    // The generator and the recorder get the same order list, so what is walked matches what is to
    // be explained.
    scenario.generator.setOrders({pedido});
    scenario.generator.setObserver(recorder);
    scenario.generator.setWalkObserver(recorder);
    QCOMPARE(scenario.run(), before);
    recorder.finish();
    QCOMPARE(int(recorder.outcome), int(RunSummary::Outcome::Completed));
    recorder.readDetails(scenario.generator.session(), scenario.window.baseDate(), scenario.window.movementType());
    const OrderExplanation explanation = recorder.explanation(pedido);
    QCOMPARE(traceOf(explanation), trace);
    // Names are filled for orders that were taken, even when nothing is paid, as in the interest
    // case; for an order left out the buyer's name stays empty.
    QCOMPARE(recorder.name(100), explanation.taken ? QStringLiteral("membro 100") : QString());

    // This run sets neither preview nor an order list, so it writes, and handles whatever the
    // window selects. It shares the window and the date with the preview, otherwise the two
    // results could not be compared.
    GenerationRun run(scenario.window);
    run.setClock([] { return Today; });
    RunSummary summary;
    QList<CommissionRecord> left;
    summary.onRecordLeft = [&](const CommissionRecord& record) {
        // The run is not limited to the order asked about. In the "not found" row it pays order 1
        // while order 99 is explained, and those records must not count.
        if (record.movimento == pedido)
            left << record;
    };
    run.setObserver(summary);
    run.ProcessaPedidos();
    QCOMPARE(rowsOf(explanation.records), rowsOf(left));
    // One record per member paid in each walk: a member paid twice keeps the later record.
    QSet<QString> paid;
    // The kind is part of the key because a member can earn a level and a bonus from one order. In
    // the cycle case three level payments and two bonuses give four keys, as member 11 is paid two
    // levels.
    for (const WalkObserver::LevelStep& step : explanation.levels) {
        if (step.decision == WalkObserver::LevelDecision::Paid)
            paid << QStringLiteral("PEDIDO %1").arg(step.membro);
    }
    for (const WalkObserver::BonusStep& step : explanation.bonuses) {
        if (step.decision == WalkObserver::BonusDecision::Paid)
            paid << QStringLiteral("BONIFICACAO %1").arg(step.membro);
    }
    QCOMPARE(left.size(), paid.size());
}

// Several orders at once, in the order asked and each once; the open records of an earlier run
// that a run would replace, and those it would leave, are each order's own.
void TestExplanationRecorder::explainsSeveralOrdersAndTheirOpenRecords() {
    // Three open records belong to order 2 and one to order 1. Their commissions all differ, so
    // the checks below can tell which record landed in which list.
    const QString open = QStringLiteral(
        "insert into comissao_clie (usuario, empresa, data, data_movimento, movimento, tipo, cliente, valor, "
        "comissao, percentual, status, previsao, nivel) values "
        "(37, 1, '2024-03-16', '2024-03-15', 2, 'PEDIDO', 11, 1, 9.5, 9, 'A', 'S', 1), "
        "(37, 2, '2024-03-16', '2024-03-15', 2, 'BONIFICACAO', 11, 1, 8.5, 9, 'A', 'S', 0), "
        "(37, 2, '2024-03-16', '2024-03-15', 2, 'PEDIDO', 11, 1, 7.5, 9, 'A', 'S', 1), "
        "(37, 1, '2024-03-16', '2024-03-15', 1, 'PEDIDO', 30, 1, 6.5, 9, 'A', 'S', 1);\n");
    RunScenario scenario(Catalogue + member(100, 11) + member(11, 0, "2") + order() +
                             order([](OrderRow& o) { o.codigo = 2; }) + open,
                         Today);
    QVERIFY2(scenario.isReady(), qPrintable(scenario.error()));
    scenario.window.setBaseDate(QDate(2024, 3, 1));

    // The numbers are out of sequence, which shows that the asked order is kept, and 7 has no row,
    // which is why two orders are counted in the period.
    const QList<qint64> pedidos{2, 7, 1};
    ExplanationRecorder recorder(pedidos);
    scenario.generator.setPreview(true);
    scenario.generator.setOrders(pedidos);
    scenario.generator.setObserver(recorder);
    scenario.generator.setWalkObserver(recorder);
    scenario.run();
    recorder.finish();
    recorder.readDetails(scenario.generator.session(), scenario.window.baseDate(), scenario.window.movementType());
    QCOMPARE(recorder.pedidos(), pedidos);
    QCOMPARE(recorder.ordersInPeriod, 2);

    const OrderExplanation second = recorder.explanation(2);
    QStringList replaced;
    for (const CommissionRecord& record : second.replaced)
        replaced << QStringLiteral("%1 %2 %3").arg(record.tipo).arg(record.empresa).arg(amountText(record.comissao));
    // Sorting frees the comparison from the sequence in which the records were read.
    replaced.sort();
    // The level record of company 1 and the bonus of any company; company 2's level record stays.
    QCOMPARE(replaced, (QStringList{"BONIFICACAO 2 8.5", "PEDIDO 1 9.5"}));
    QCOMPARE(rowsOf(second.leftInPlace).size(), 1);
    QCOMPARE(second.leftInPlace.value(0).empresa, qint64(2));
    // Member 11 earns both: level one, 5 % of 500, and the bonus, 2 % of 1000.
    QCOMPARE(second.records.size(), 2);

    const OrderExplanation first = recorder.explanation(1);
    // Order 1 pays member 11, but its open record is of member 30, who is not in the chain.
    // Nothing is replaced and that record stays.
    QCOMPARE(first.replaced.size(), 0);
    QCOMPARE(first.leftInPlace.size(), 1);
    QCOMPARE(first.leftInPlace.value(0).cliente, qint64(30));
    // An order that does not exist still gets an explanation, beside those of the orders that were
    // found.
    QCOMPARE(int(recorder.explanation(7).absence), int(OrderExplanation::Absence::NotFound));
    QCOMPARE(recorder.name(11), QStringLiteral("membro 11"));
}

// Runs the tests on a QCoreApplication, without a GUI. The moc include after it is needed because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestExplanationRecorder)
#include "tst_explanationrecorder.moc"
