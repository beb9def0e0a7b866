// The graduation bonus against the real server, driven through whole generation runs: who
// up the sponsor chain is paid and how much, how earlier bonuses are replaced, how a loop
// in the chain ends, and what a failing write leaves behind.
#include "ErpRows.h"
#include "RunScenario.h"

#include "core/Errors.h"
#include "run/GenerationRun.h"
#include "run/RunSummary.h"
#include "runlog/RunFigures.h"

#include <QtTest>

namespace {

// The generator's date in these runs. Orders are closed on the server's curdate(), so on any other
// day a bonus dated by its order instead of by the generator shows up as a wrong row.
const QDate Today(2031, 5, 17);
// Today as the listed rows spell it. Rows are compared as text, so the two constants have to
// change together.
const QString ClockText = QStringLiteral("2031-05-17");
// The date of bonuses left by an earlier run. As it differs from ClockText, a row tells by its
// date whether it was kept or written anew, even where the amounts are equal.
const QString EarlierText = QStringLiteral("2031-04-02");

// One level of 0 % and orders with perccomissao 0, so the level commissions write nothing.
// Graduation codes equal their percentages, except 7 (a graduation without a percentage),
// 25 (2.5 %) and 775 (7.75 %); code 99 has no row.
const QString Base = ErpRows::commissionProduct() + ErpRows::level(1, "0") +
                     ErpRows::graduations({{1, QStringLiteral("um"), QStringLiteral("1")},
                                           {3, QStringLiteral("tres"), QStringLiteral("3")},
                                           {5, QStringLiteral("cinco"), QStringLiteral("5")},
                                           {7, QStringLiteral("sem percentual"), QStringLiteral("NULL")},
                                           {8, QStringLiteral("oito"), QStringLiteral("8")},
                                           {10, QStringLiteral("dez"), QStringLiteral("10")},
                                           {20, QStringLiteral("vinte"), QStringLiteral("20")},
                                           {25, QStringLiteral("dois e meio"), QStringLiteral("2.5")},
                                           {775, QStringLiteral("sete e tres quartos"), QStringLiteral("7.75")}});

// Every member is inactive and far below its minimum purchase: neither counts for the bonus.
QString member(int codigo, const QString& sponsor, const QString& graduacao) {
    // The arguments are pieces of SQL, not plain values: that is why the N carries its own quotes
    // and why a sponsor or graduation can be passed as "NULL".
    return ErpRows::member(codigo, sponsor, graduacao, QStringLiteral("'N'"), QStringLiteral("999999"));
}

// An order of `buyer` closed today; its net value is `total` − `juros`.
QString order(int codigo, int buyer, const QString& total, const QString& juros = QStringLiteral("NULL")) {
    // `total` fills both the item sum and the order total, and the interest is kept apart: 1030
    // with 30 of interest is a net value of 1000. The closing date is worked out by the server,
    // not taken from Today.
    return ErpRows::order({.codigo = codigo,
                           .cliente = buyer,
                           .data = QStringLiteral("curdate()"),
                           .perccomissao = QStringLiteral("0"),
                           .soma = total,
                           .total = total,
                           .juros = juros});
}

// Buyer 100 (graduation 20, which never pays) under 11, 12, 13, 14, 15 with 5, 3, 8, 8, 10 %.
QString chain5381810() {
    // Sponsor "0" at member 15 ends the chain. The repeated 8 and the 3 below the 5 are there to
    // show members who are passed without being paid while the walk goes on.
    return member(100, "11", "20") + member(11, "12", "5") + member(12, "13", "3") + member(13, "14", "8") +
           member(14, "15", "8") + member(15, "0", "10");
}

// A bonus row as ErpTestDatabase::commissions() lists it, for company 4 and user 9.
QString bonus(int cliente, const QString& valor, const QString& comissao, const QString& perc,
              const QString& date = ClockText, int movimento = 1) {
    // bonus(11, "1000", "50", "5") gives 4|9|2031-05-17|1|BONIFICACAO|11|1000|50|5|A|S|0. The A is
    // the status of an open bonus (a closed one has F) and the last 0 is the level. Amounts are
    // written as the listing shows them, without trailing zeros: "2.5", not "2.50".
    return QStringLiteral("4|9|%1|%2|BONIFICACAO|%3|%4|%5|%6|A|S|0")
        .arg(date)
        .arg(movimento)
        .arg(cliente)
        .arg(valor, comissao, perc);
}

// The reverse of the listing: turns a listed row back into an insert, so that the same text can
// both set up a record and be expected afterwards. The row must have its twelve fields, as they
// are read by position up to c[11]. The one listed date is used for both date columns and gets its
// SQL quotes here.
QString insertRecord(const QString& row) {
    const QStringList c = row.split('|');
    const QString date = QLatin1Char('\'') + c[2] + QLatin1Char('\'');
    return ErpRows::record({.usuario = c[1].toInt(),
                            .empresa = c[0],
                            .data = date,
                            .dataMovimento = date,
                            .movimento = c[3].toInt(),
                            .tipo = c[4],
                            .cliente = c[5].toInt(),
                            .valor = c[6],
                            .comissao = c[7],
                            .percentual = c[8],
                            .status = c[9],
                            .previsao = c[10],
                            .nivel = c[11].toInt()});
}

// Works on its own copy and keeps the order of the rows. The bars around the kind make it match a
// whole field.
QStringList bonuses(QStringList rows) {
    rows.removeIf([](const QString& row) { return !row.contains(QStringLiteral("|BONIFICACAO|")); });
    return rows;
}

// The records are written for company 4 and user 9.
void forCompany4User9(RunScenario& scenario) {
    // Has to come before the run: bonus() has 4 and 9 fixed in its text, so a run for another
    // company or user would match none of the expected rows.
    scenario.window.empresa = 4;
    scenario.window.usuario = 9;
}

} // namespace

// Each test builds a script of members, orders and earlier records, lets RunScenario load it, and
// compares the commission rows left in the database as text. Readiness is checked first, then
// company and user are set, then the run starts. The listing comes in text order, so most tests
// sort their expected rows before comparing, which lets the data tables list them in any order.
// The walk's rule behind the numbers: a member is paid the part of its percentage above the
// highest one met so far.
class TestGraduationBonus : public QObject {
    Q_OBJECT

private slots:
    void paysTheDifferencesUpTheChain_data();
    void paysTheDifferencesUpTheChain();
    void eachOrderStartsItsOwnWalk();
    void runningMaximumHandedIn_data();
    void runningMaximumHandedIn();
    void secondRunReplacesOnlyWhatItEarnsAgain_data();
    void secondRunReplacesOnlyWhatItEarnsAgain();
    void removalTouchesOnlyOpenBonusesOfThePaidMember_data();
    void removalTouchesOnlyOpenBonusesOfThePaidMember();
    void closedBonusIsNeverPaidAgain_data();
    void closedBonusIsNeverPaidAgain();
    void failingWriteEndsTheRunAndKeepsTheEarlierBonus_data();
    void failingWriteEndsTheRunAndKeepsTheEarlierBonus();
};

void TestGraduationBonus::paysTheDifferencesUpTheChain_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("expected");

    // On 1000 the maximum goes 0, 5, 5, 8, 8, 10: member 11 gets 5 % = 50, 12 is below the
    // maximum, 13 gets 8 - 5 = 3 % = 30, 14 only equals the maximum, 15 gets 10 - 8 = 2 % = 20.
    QTest::newRow("5, 3, 8, 8, 10 pays the first, third and fifth the differences")
        << chain5381810() + order(1, 100, "1000")
        << QStringList{bonus(11, "1000", "50", "5"), bonus(13, "1000", "30", "3"), bonus(15, "1000", "20", "2")};
    QTest::newRow("valor is the net value: items less cheque interest")
        << member(100, "11", "NULL") + member(11, "0", "5") + order(1, 100, "1030", "30")
        << QStringList{bonus(11, "1000", "50", "5")};
    QTest::newRow("sponsor without graduation ends the walk")
        << member(100, "11", "NULL") + member(11, "12", "5") + member(12, "13", "NULL") + member(13, "0", "10") +
               order(1, 100, "1000")
        << QStringList{bonus(11, "1000", "50", "5")};
    // Code 99 is missing from Base, and that ends the walk just as a NULL graduation does: 13
    // would earn 5 % more but is not reached.
    QTest::newRow("graduation code without a row ends the walk")
        << member(100, "11", "NULL") + member(11, "12", "5") + member(12, "13", "99") + member(13, "0", "10") +
               order(1, 100, "1000")
        << QStringList{bonus(11, "1000", "50", "5")};
    // The buyer's own 10 plays no part, because the walk begins at the sponsor; that sponsor has
    // no graduation, so 12 is not reached either.
    QTest::newRow("first sponsor without graduation: nobody above is paid")
        << member(100, "11", "10") + member(11, "12", "NULL") + member(12, "0", "10") + order(1, 100, "1000")
        << QStringList{};
    // Unlike code 99, code 7 has a row, only with a NULL percentage. It counts as 0 and leaves the
    // maximum at 0, so 12 receives its full 5 %.
    QTest::newRow("graduation row without a percentage pays nothing and the walk goes on")
        << member(100, "11", "NULL") + member(11, "12", "7") + member(12, "0", "5") + order(1, 100, "1000")
        << QStringList{bonus(12, "1000", "50", "5")};
    // Member 0 exists with a graduation: looking it up would pay it.
    QTest::newRow("buyer without sponsor: no lookup, no bonus")
        << member(0, "0", "5") + member(100, "0", "10") + order(1, 100, "1000") << QStringList{};
    QTest::newRow("sponsor NULL at the top ends the chain")
        << member(100, "11", "NULL") + member(11, "NULL", "5") + order(1, 100, "1000")
        << QStringList{bonus(11, "1000", "50", "5")};
    // No client 77 exists in the script, so the walk ends at its first lookup.
    QTest::newRow("sponsor code of no client: nothing")
        << member(100, "77", "10") + order(1, 100, "1000") << QStringList{};
    // 2.5 % of 99.99 is 2.49975, written as 2.5. The next member gets 7.75 - 2.5 = 5.25 %, which
    // is 5.249475, written as 5.25. Amount and percentage look alike only because the net value is
    // so near 100.
    QTest::newRow("fractional percentages: 2.5 then 5.25 more on 99.99")
        << member(100, "11", "NULL") + member(11, "12", "25") + member(12, "0", "775") + order(1, 100, "99.99")
        << QStringList{bonus(11, "99.99", "2.5", "2.5"), bonus(12, "99.99", "5.25", "5.25")};
    // 30 less 1.50 is 28.5, and 1 % of it is 0.285. The double nearest to 0.285 lies just below
    // it, so this amount shows whether the half is rounded up as a decimal.
    QTest::newRow("0.285 rounds half up to 0.29")
        << member(100, "11", "NULL") + member(11, "0", "1") + order(1, 100, "30", "1.50")
        << QStringList{bonus(11, "28.5", "0.29", "1")};
    // 1 % of 0.40 is 0.004, written as 0. The maximum is 1 from then on, so 12 with the same 1 %
    // gets no row, and 13 gets 3 - 1 = 2 %, 0.008 rounded to 0.01. Had the maximum stayed at 0,
    // there would be a row for 12 and 13 would show 3 %.
    QTest::newRow("bonus rounding to 0.00 is written and still raises the maximum")
        << member(100, "11", "NULL") + member(11, "12", "1") + member(12, "13", "1") + member(13, "0", "3") +
               order(1, 100, "0.40")
        << QStringList{bonus(11, "0.4", "0", "1"), bonus(13, "0.4", "0.01", "2")};
    // After 5 and 8 - 5 = 3 the chain leads back to 11. The maximum of 8 keeps 11 from being paid
    // again but would not end the walk, which goes on past members who earn nothing, so that the
    // run finishes at all is part of what is tested.
    QTest::newRow("loop A, B, A ends after both are paid")
        << member(100, "11", "NULL") + member(11, "12", "5") + member(12, "11", "8") + order(1, 100, "1000")
        << QStringList{bonus(11, "1000", "50", "5"), bonus(12, "1000", "30", "3")};
    QTest::newRow("member sponsoring itself is paid once")
        << member(100, "11", "NULL") + member(11, "11", "5") + order(1, 100, "1000")
        << QStringList{bonus(11, "1000", "50", "5")};
    // The buyer sponsors its own sponsor: 11 gets 5 %, then 100 is met as an upline member and
    // gets 10 - 5 = 5 %. Its graduation counts here, though it does not where the buyer is only
    // the buyer.
    QTest::newRow("loop through the buyer pays the buyer once, as an upline member")
        << member(100, "11", "10") + member(11, "100", "5") + order(1, 100, "1000")
        << QStringList{bonus(100, "1000", "50", "5"), bonus(11, "1000", "50", "5")};
}

// Runs the script through the whole generation. Besides the rows it checks that the run showed no
// message and closed the window once, which sets a completed run apart from a failed one.
void TestGraduationBonus::paysTheDifferencesUpTheChain() {
    QFETCH(QString, script);
    QFETCH(QStringList, expected);

    RunScenario scenario(Base + script, Today);
    QVERIFY2(scenario.isReady(), qPrintable(scenario.error()));
    forCompany4User9(scenario);
    const QStringList written = scenario.run();

    QVERIFY(scenario.window.messages.isEmpty());
    QCOMPARE(scenario.window.closes, 1);
    expected.sort();
    QCOMPARE(bonuses(written), expected);
    // Written on the generator's date, not the order's closing date.
    const QStringList writtenOn =
        scenario.db.rows("select distinct data from comissao_clie where tipo = 'BONIFICACAO'");
    // With distinct, the bonuses of a run come down to one date however many there are; a script
    // that pays nobody leaves no row at all.
    QCOMPARE(writtenOn, expected.isEmpty() ? QStringList() : QStringList{ClockText});
}

// Order 2 must not inherit anything from order 1. With the maximum of 8 carried over, neither 11
// nor 12 would be paid on it; starting again from 0 they get 5 % and 3 % of 200, that is 10 and 6.
void TestGraduationBonus::eachOrderStartsItsOwnWalk() {
    // Both buyers sit under the same loop 11 → 12 → 11.
    RunScenario scenario(Base + member(100, "11", "NULL") + member(101, "11", "NULL") + member(11, "12", "5") +
                             member(12, "11", "8") + order(1, 100, "1000") + order(2, 101, "200"),
                         Today);
    QVERIFY2(scenario.isReady(), qPrintable(scenario.error()));
    forCompany4User9(scenario);
    const QStringList written = scenario.run();

    QStringList expected{bonus(11, "1000", "50", "5"), bonus(11, "200", "10", "5", ClockText, 2),
                         bonus(12, "1000", "30", "3"), bonus(12, "200", "6", "3", ClockText, 2)};
    expected.sort();
    QCOMPARE(bonuses(written), expected);
}

void TestGraduationBonus::runningMaximumHandedIn_data() {
    QTest::addColumn<double>("maximum");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<double>("maximumAfter");

    // clang-format off
    QTest::newRow("from 0")
        << 0.0 << QStringList{bonus(11, "1000", "50", "5"), bonus(13, "1000", "30", "3"), bonus(15, "1000", "20", "2")}
        << 10.0;
    // 5 and 3 do not exceed 6. Member 13 gets 8 - 6 = 2 % and raises the maximum to 8, so 15 gets
    // 10 - 8 = 2 %.
    QTest::newRow("from 6 only 8 and 10 pay")
        << 6.0 << QStringList{bonus(13, "1000", "20", "2"), bonus(15, "1000", "20", "2")} << 10.0;
    QTest::newRow("from 12 nobody pays and the maximum stays") << 12.0 << QStringList{} << 12.0;
    // clang-format on
}

// Calls the walk directly, because a starting maximum other than 0 cannot be set through a script.
// `maximum` is both input and output: the walk leaves the highest percentage it reached in it.
void TestGraduationBonus::runningMaximumHandedIn() {
    QFETCH(double, maximum);
    QFETCH(QStringList, expected);
    QFETCH(double, maximumAfter);

    RunScenario scenario(Base + chain5381810(), Today);
    QVERIFY2(scenario.isReady(), qPrintable(scenario.error()));
    forCompany4User9(scenario);
    scenario.run(); // no order: only connects, and leaves the connection open
    QVERIFY(scenario.generator.session().connection().isOpen());

    // Order 1, first sponsor 11 and a net value of 1000 are handed in by the test; the script
    // contains no order, so the rows found below come from this call alone.
    scenario.generator.graduationBonus().LancaBonificacao(1, 11, maximum, 1000);
    // The test itself tells the writer that the walk of order 1 is over, and only then reads the
    // records back from the database.
    scenario.generator.writer().orderWalked(1);
    QCOMPARE(maximum, maximumAfter);
    // The expected rows are not sorted here: those in the table already stand in text order (11,
    // 13, 15), and a new row has to keep to that.
    QCOMPARE(bonuses(scenario.db.commissions()), expected);
}

void TestGraduationBonus::secondRunReplacesOnlyWhatItEarnsAgain_data() {
    QTest::addColumn<QString>("between");
    QTest::addColumn<QStringList>("expected");

    // First run: 11 earns 50 (5 %), 12 earns 30 (3 %), on the earlier date.
    QTest::newRow("unchanged data: the same bonuses once, rewritten")
        << QString() << QStringList{bonus(11, "1000", "50", "5"), bonus(12, "1000", "30", "3")};
    // 11 now gets 8 % = 80 and sets the maximum to 8, so 12 with its 8 earns nothing. A bonus is
    // removed only for a member being paid, which is why the earlier 30 of 12 stays beside the new
    // 80.
    QTest::newRow("member below raised: the passed-over member keeps its open bonus")
        << "update cliente set graduacao = 8 where codigo = 11;"
        << QStringList{bonus(11, "1000", "80", "8"), bonus(12, "1000", "30", "3", EarlierText)};
    // The walk ends at 11, its first member, before anybody is paid; both rows keep their earlier
    // date.
    QTest::newRow("walk now ends below both: their open bonuses stay")
        << "update cliente set graduacao = NULL where codigo = 11;"
        << QStringList{bonus(11, "1000", "50", "5", EarlierText), bonus(12, "1000", "30", "3", EarlierText)};
}

// Two runs on the same database and order, with an optional change of the members between them.
// The earlier bonuses are thus written by the generator itself and not inserted by hand.
void TestGraduationBonus::secondRunReplacesOnlyWhatItEarnsAgain() {
    QFETCH(QString, between);
    QFETCH(QStringList, expected);

    RunScenario scenario(Base + member(100, "11", "NULL") + member(11, "12", "5") + member(12, "0", "8") +
                         order(1, 100, "1000"));
    QVERIFY2(scenario.isReady(), qPrintable(scenario.error()));
    forCompany4User9(scenario);
    QDate today = QDate::fromString(EarlierText, Qt::ISODate);
    // The clock reads the local `today` by reference: assigning to it further down moves the
    // generator's date, and the variable has to live until the second run is over.
    scenario.generator.setClock([&today] { return today; });
    // The first run is checked too; without both earlier bonuses in place, a kept row could not be
    // told from one that was never written.
    QCOMPARE(bonuses(scenario.run()),
             QStringList({bonus(11, "1000", "50", "5", EarlierText), bonus(12, "1000", "30", "3", EarlierText)}));

    if (!between.isEmpty())
        QVERIFY2(scenario.db.run(between), qPrintable(scenario.error()));
    today = Today;

    expected.sort();
    QCOMPARE(bonuses(scenario.run()), expected);
}

void TestGraduationBonus::removalTouchesOnlyOpenBonusesOfThePaidMember_data() {
    QTest::addColumn<QString>("earlier");
    QTest::addColumn<bool>("removed");

    // 11 is paid; the walk ends at 12, which has no graduation, below 13.
    QTest::newRow("open bonus of the member is removed") << "4|9|2020-01-02|1|BONIFICACAO|11|500|7|1|A|S|0" << true;
    // The removal goes by order, member, kind and open status, not by company: a row of company 2
    // goes although the run is for company 4.
    QTest::newRow("open bonus of another company is removed")
        << "2|5|2020-01-02|1|BONIFICACAO|11|500|7|1|A|S|0" << true;
    QTest::newRow("bonus neither open nor closed stays") << "4|9|2020-01-02|1|BONIFICACAO|11|500|7|1|X|S|0" << false;
    QTest::newRow("open bonus of another order stays") << "4|9|2020-01-02|2|BONIFICACAO|11|500|7|1|A|S|0" << false;
    // The same order and member with an open status, but of kind PEDIDO: only the kind keeps it
    // from being removed.
    QTest::newRow("open level commission of the member stays") << "4|9|2020-01-02|1|PEDIDO|11|500|7|1|A|S|1" << false;
    // 13 would earn a bonus if it were reached, but the walk ends at 12; its open record is
    // therefore left alone.
    QTest::newRow("open bonus of a member above the end of the walk stays")
        << "4|9|2020-01-02|1|BONIFICACAO|13|500|7|1|A|S|0" << false;
}

// The full listing is compared here and not just the bonuses, because one of the earlier rows is a
// level commission that bonuses() would drop. 11 is paid its 50 in each case, whatever happens to
// the earlier row.
void TestGraduationBonus::removalTouchesOnlyOpenBonusesOfThePaidMember() {
    QFETCH(QString, earlier);
    QFETCH(bool, removed);

    RunScenario scenario(Base + member(100, "11", "NULL") + member(11, "12", "5") + member(12, "13", "NULL") +
                             member(13, "0", "10") + order(1, 100, "1000") + insertRecord(earlier),
                         Today);
    QVERIFY2(scenario.isReady(), qPrintable(scenario.error()));
    forCompany4User9(scenario);
    const QStringList written = scenario.run();

    QStringList expected{bonus(11, "1000", "50", "5")};
    if (!removed)
        expected << earlier;
    expected.sort();
    QCOMPARE(written, expected);
}

// Each case is a row of its own for both ways of running, with the same expected result, so that a
// difference between step by step and batches names itself in the test output.
void TestGraduationBonus::closedBonusIsNeverPaidAgain_data() {
    QTest::addColumn<int>("batchOrders"); // 0: step by step
    QTest::addColumn<QStringList>("earlier");
    QTest::addColumn<QStringList>("paid"); // the bonuses written by the run
    QTest::addColumn<int>("passedOver");   // bonuses passed over for a closed one

    // Chain 11, 12, 13, 14 with 5, 3, 8, 10 % on a net value of 1000: 11 earns 50, 13 earns
    // 30 (8 - 5) and 14 earns 20 (10 - 8).
    const QString closed11 = QStringLiteral("4|9|2031-04-02|1|BONIFICACAO|11|1000|50|5|F|S|0");
    const QString paid11 = bonus(11, "1000", "50", "5");
    const QString paid13 = bonus(13, "1000", "30", "3");
    const QString paid14 = bonus(14, "1000", "20", "2");
    const QList<QPair<const char*, int>> roads{{"step by step", 0}, {"by batches", 100}};
    for (const auto& [road, batchOrders] : roads) {
        // The member was paid at 5 % on the closed bonus: the maximum still rises to 5, so 13
        // earns only 3 and 14 only 2, as beside an open bonus.
        QTest::addRow("closed bonus of the member, same company, %s", road)
            << batchOrders << QStringList{closed11} << QStringList{paid13, paid14} << 1;
        // The check for a closed bonus does not look at the company: one held under company 2
        // stops the payment for company 4 as well, and the maximum rises as before.
        QTest::addRow("closed bonus of the member under another company, %s", road)
            << batchOrders << QStringList{"2|5|2031-04-02|1|BONIFICACAO|11|1000|50|5|F|S|0"}
            << QStringList{paid13, paid14} << 1;
        // A key paid twice by an earlier program: its open bonus is not removed either.
        QTest::addRow("closed bonus beside an open one, %s", road)
            << batchOrders
            << QStringList{"4|9|2031-04-02|1|BONIFICACAO|13|1000|30|3|F|S|0",
                           "4|9|2031-04-02|1|BONIFICACAO|13|1000|30|3|A|S|0"}
            << QStringList{paid11, paid14} << 1;
        // With the last member of the chain passed over there is no one above whose difference
        // could change; only its own 20 is left out.
        QTest::addRow("closed bonus of the top member, %s", road)
            << batchOrders << QStringList{"4|9|2031-04-02|1|BONIFICACAO|14|1000|20|2|F|S|0"}
            << QStringList{paid11, paid13} << 1;
        // A closed bonus counts for its own order only: 11 is paid on order 1 and nothing is
        // passed over.
        QTest::addRow("closed bonus of another order does not stop it, %s", road)
            << batchOrders << QStringList{"4|9|2031-04-02|2|BONIFICACAO|11|1000|50|5|F|S|0"}
            << QStringList{paid11, paid13, paid14} << 0;
        // A closed record of kind PEDIDO is no closed bonus, so the three members are paid in full
        // and the figure stays 0.
        QTest::addRow("closed level record of the member does not stop it, %s", road)
            << batchOrders << QStringList{"4|9|2031-04-02|1|PEDIDO|11|1000|50|5|F|S|1"}
            << QStringList{paid11, paid13, paid14} << 0;
    }
}

// Checks three things at once: the rows left behind, the figures given to the observer and the
// line made from them for the run's report. A second run then has to change none of it.
void TestGraduationBonus::closedBonusIsNeverPaidAgain() {
    QFETCH(int, batchOrders);
    QFETCH(QStringList, earlier);
    QFETCH(QStringList, paid);
    QFETCH(int, passedOver);

    QString script = Base + member(100, "11", "NULL") + member(11, "12", "5") + member(12, "13", "3") +
                     member(13, "14", "8") + member(14, "0", "10") + order(1, 100, "1000");
    for (const QString& row : earlier)
        script += insertRecord(row);
    RunScenario scenario(script, Today);
    QVERIFY2(scenario.isReady(), qPrintable(scenario.error()));
    forCompany4User9(scenario);
    // Batch size and observer are set before the run. The generator reports to the local
    // `summary`, which therefore has to outlive the run.
    scenario.generator.setBatchOrders(batchOrders);
    RunSummary summary;
    scenario.generator.setObserver(summary);

    // Earlier records are expected back unchanged in each case, the open one beside a closed bonus
    // included, so the result is simply the paid bonuses plus what was there.
    QStringList expected = paid + earlier;
    expected.sort();
    QCOMPARE(scenario.run(), expected);
    QCOMPARE(summary.closedBonusesKept, passedOver);
    // A closed bonus that was there from the start belongs in closedBonusesKept alone; the other
    // two figures must not count it as well.
    QCOMPARE(summary.closedBonusesDuringRun, 0);
    QCOMPARE(summary.closedRecordsKept, 0);
    QVERIFY(runFigureLines(summary, QString())
                .contains(QStringLiteral("Bonificações passadas por registro fechado: %1").arg(passedOver)));

    // A rerun writes the same bonuses again and leaves every closed one alone.
    RunSummary rerun;
    scenario.generator.setObserver(rerun);
    // The open bonuses of the first run are replaced by equal ones, as the clock has not moved,
    // and the closed one is passed over again; the rows therefore match the first run's list.
    QCOMPARE(scenario.run(), expected);
    QCOMPARE(rerun.closedBonusesKept, passedOver);
}

void TestGraduationBonus::failingWriteEndsTheRunAndKeepsTheEarlierBonus_data() {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("condition");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("thrown");

    // Chain 11 (5 %), 12 (8 %), 13 (10 %); 11 and 12 hold open bonuses of an earlier run.
    const QString earlier11 = bonus(11, "1000", "40", "4", EarlierText);
    // 40 and 20 are not what this run would pay (5 % = 50 and 8 - 5 = 3 % = 30), so the amount
    // shows whether the earlier or the new bonus is standing.
    const QString earlier12 = bonus(12, "1000", "20", "2", EarlierText);
    // clang-format off
    QTest::newRow("insert of the first member fails")
        << "INSERT" << "NEW.tipo = 'BONIFICACAO' and NEW.cliente = 11" << QStringList{earlier11, earlier12}
        << "Pedido 1, membro 11 (BONIFICACAO): a gravação do registro falhou: bonificacao recusada";
    // The replacement for 11 was complete before 12 was tried and is kept, so a failure undoes the
    // member at hand and not the whole order.
    QTest::newRow("insert of the second member fails: the first one's new bonus stays")
        << "INSERT" << "NEW.tipo = 'BONIFICACAO' and NEW.cliente = 12"
        << QStringList{bonus(11, "1000", "50", "5"), earlier12}
        << "Pedido 1, membro 12 (BONIFICACAO): a gravação do registro falhou: bonificacao recusada";
    // A DELETE trigger knows only the OLD row, an INSERT trigger only NEW, hence the change in the
    // condition. The message names the removal, so the two failing steps can be told apart.
    QTest::newRow("removal for the second member fails")
        << "DELETE" << "OLD.tipo = 'BONIFICACAO' and OLD.cliente = 12"
        << QStringList{bonus(11, "1000", "50", "5"), earlier12}
        << "Pedido 1, membro 12 (BONIFICACAO): a remoção dos registros abertos falhou: bonificacao recusada";
    // clang-format on
}

// A refused write has to leave the run as a DatabaseError naming order, member and kind. Member
// 13, above both failures, never gets a bonus in the expected rows.
void TestGraduationBonus::failingWriteEndsTheRunAndKeepsTheEarlierBonus() {
    QFETCH(QString, operation);
    QFETCH(QString, condition);
    QFETCH(QStringList, expected);
    QFETCH(QString, thrown);

    RunScenario scenario(Base + member(100, "11", "NULL") + member(11, "12", "5") + member(12, "13", "8") +
                             member(13, "0", "10") + order(1, 100, "1000") +
                             insertRecord(bonus(11, "1000", "40", "4", EarlierText)) +
                             insertRecord(bonus(12, "1000", "20", "2", EarlierText)),
                         Today);
    QVERIFY2(scenario.isReady(), qPrintable(scenario.error()));
    // The refusal is set up after the script has run: the script inserts earlier bonuses for 11
    // and 12 itself, and the INSERT conditions would refuse those as well.
    QVERIFY2(scenario.db.failOnCommission(operation, condition, "bonificacao recusada"), qPrintable(scenario.error()));
    forCompany4User9(scenario);

    try {
        scenario.run();
        // Reached only if the run returns normally; without it, a swallowed failure would skip the
        // check of the message unnoticed.
        QFAIL("the run went on past a failing write");
    } catch (const DatabaseError& error) {
        QCOMPARE(error.namedMessage(), thrown);
    }
    // The window stays open after a failure, where a completed run closes it once, and the failure
    // travels by the exception alone and not by a message.
    QCOMPARE(scenario.window.closes, 0);
    QVERIFY(scenario.window.messages.isEmpty());
    expected.sort();
    // run() threw and so returned no rows; they are read from the database directly.
    QCOMPARE(bonuses(scenario.db.commissions()), expected);
}

QTEST_GUILESS_MAIN(TestGraduationBonus)
#include "tst_graduationbonus.moc"
