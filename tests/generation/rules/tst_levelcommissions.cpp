// Level commissions against the real server: who up the sponsor chain is paid, at which
// level and how much; what earlier records do to a new one; the sponsor lookup; the
// statement runner; and how failures end or spare the run.
#include "ErpRows.h"
#include "RunScenario.h"

#include "core/Errors.h"
#include "run/GenerationRun.h"
#include "statements/CommissionStatements.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

namespace {

// Every order of the fixtures is closed on this day; the runs select from the first of the
// month on, so the rows compared carry fixed dates.
const QDate Closing(2024, 3, 15);
const QDate RunStart(2024, 3, 1);
// RunScenario takes this as the current day. minimumPurchaseWithinWindow expects it back as the
// literal 2024-03-20 in the `data` column, so the two must change together.
const QDate Today(2024, 3, 20);

// The statement runner puts this before the server's own text, for reads and for deletes alike.
// The tests append that text and compare the whole message, so the trailing space counts.
const QString CheckFailure = QStringLiteral("Erro na consulta SQL. ERRO: ");
const QString NoLevels = QStringLiteral("Atenção! É necessário definir os níveis de comissão para poder continuar!");

// One commission group and one product in it. Members carry no graduation, so the run
// writes no bonus beside the level records.
const QString Catalogue = ErpRows::commissionProduct();

// `ativo` and `minimo` are SQL literals, so NULL can be given.
QString member(int codigo, const QString& patrocinador, const QString& ativo = QStringLiteral("'S'"),
               const QString& minimo = QStringLiteral("0")) {
    // Designated initialisers must follow the order in which the aggregate declares its fields; a
    // field left out here keeps the default it has there.
    return ErpRows::member({.codigo = codigo,
                            .razao = QStringLiteral("membro"),
                            .patrocinador = patrocinador,
                            .ativo = ativo,
                            .compraMinima = minimo});
}

// A plain 0 or any other int sponsor picks this overload as the exact match, while text such as
// "NULL" goes to the one above.
QString member(int codigo, int patrocinador, const QString& ativo = QStringLiteral("'S'"),
               const QString& minimo = QStringLiteral("0")) {
    return member(codigo, QString::number(patrocinador), ativo, minimo);
}

// The buyer 100 and its sponsors upward, each sponsoring the one before; the last has none.
QString chain(const QList<int>& sponsors) {
    // An empty list gives a buyer whose sponsor is 0, so no one is above it.
    QString script = member(100, sponsors.isEmpty() ? 0 : sponsors.first());
    // For {11, 12, 13} the script holds 100 -> 11, 11 -> 12, 12 -> 13 and 13 -> 0. The test on i +
    // 1 keeps the last sponsor from reading past the list and gives it sponsor 0.
    for (qsizetype i = 0; i < sponsors.size(); ++i)
        script += member(sponsors.at(i), i + 1 < sponsors.size() ? sponsors.at(i + 1) : 0);
    return script;
}

// Rows of the level table, closed orders of one commission item on 2024-03-15 and the
// purchases beside them.
using ErpRows::level;
using ErpRows::order;
using ErpRows::purchase;

// A commission row as ErpTestDatabase::commissions() shows it.
QString row(int cliente, const QString& valor, const QString& comissao, const QString& percentual, int nivel,
            int movimento = 1, int empresa = 1, const QString& status = QStringLiteral("A"),
            const QString& tipo = QStringLiteral("PEDIDO"), int usuario = 37) {
    // The fields must stand in the column order of commissions(), since the tests compare whole
    // strings. For example, row(11, "500", "25", "5", 1) gives
    // "1|37|2024-03-15|1|PEDIDO|11|500|25|5|A|S|1". Amounts are text, so "1.6" has to be written
    // exactly as it is read back.
    return QStringList{QString::number(empresa),
                       QString::number(usuario),
                       QStringLiteral("2024-03-15"),
                       QString::number(movimento),
                       tipo,
                       QString::number(cliente),
                       valor,
                       comissao,
                       percentual,
                       status,
                       QStringLiteral("S"),
                       QString::number(nivel)}
        .join('|');
}

// A record an earlier run (or the ERP) left, written so that row() with the same
// arguments shows it.
QString existing(int cliente, const QString& valor, const QString& comissao, const QString& percentual, int nivel,
                 int movimento = 1, int empresa = 1, const QString& status = QStringLiteral("A"),
                 const QString& tipo = QStringLiteral("PEDIDO")) {
    // The user, the date and the "S" flag are not passed, so the match with row() rests on the
    // defaults of ErpRows::record() being the values that row() shows.
    return ErpRows::record({.empresa = QString::number(empresa),
                            .movimento = movimento,
                            .tipo = tipo,
                            .cliente = cliente,
                            .valor = valor,
                            .comissao = comissao,
                            .percentual = percentual,
                            .status = status,
                            .nivel = nivel});
}

} // namespace

// Qt Test runs each private slot as a test, and one with a `_data` twin once for each row of that
// twin. QFETCH finds a column by its name and type, so the addColumn calls and the fetches must be
// changed together. The scenarios are local to the test functions, so one row's data does not
// reach the next.
class TestLevelCommissions : public QObject {
    Q_OBJECT

private slots:
    void writesLevelRecords_data();
    void writesLevelRecords();
    void repeatedRun_data();
    void repeatedRun();
    void companyAndUserReadForEachRecord();
    void minimumPurchaseWithinWindow_data();
    void minimumPurchaseWithinWindow();
    void emptyLevelTableAbortsTheRun_data();
    void emptyLevelTableAbortsTheRun();
    void failingCheckSkipsTheMemberAndGoesOn();
    void failingReplaceOfAnOpenRecord_data();
    void failingReplaceOfAnOpenRecord();
    void failingLookupsEndTheRun_data();
    void failingLookupsEndTheRun();
    void sponsorLookup_data();
    void sponsorLookup();
    void statementRunner_data();
    void statementRunner();
    void statementRunnerWithoutConnection();
};

// Each row gives the SQL that follows the catalogue and the records expected after one run. The
// expected records may be listed in any order, because the test sorts them before comparing.
void TestLevelCommissions::writesLevelRecords_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("expected");

    const QString full = chain({11, 12, 13, 14, 15});
    const QString order1 = order(1, 100, "1000"); // base 50 % of 1000 = 500

    QTest::newRow("percentage level: 5 % of a base of 500")
        << full + level(1, "5") + order1 << QStringList{row(11, "500", "25", "5", 1)};
    // The third argument of level() makes level 1 a fixed amount: 11 gets 10 both for the base of
    // 500 and for the base of 40 (50 % of 80), and the percentage column shows that 10 as well.
    // Level 2 stays a percentage, so 12 gets 20 and 1.6.
    QTest::newRow("fixed amount whatever the base; the next level a percentage")
        << full + level(1, "10", 1) + level(2, "4") + order1 + order(2, 100, "80")
        << QStringList{row(11, "40", "10", "10", 1, 2), row(11, "500", "10", "10", 1), row(12, "40", "1.6", "4", 2, 2),
                       row(12, "500", "20", "4", 2)};
    // The rows are inserted as 5, 1, 2 but must be used in order of their number. The third
    // sponsor takes the third row, which is level 5, so 13 gets 1 % of 500 and its record says 5,
    // not 3.
    QTest::newRow("levels 1, 2 and 5 taken by position, each record with its number")
        << full + level(5, "1") + level(1, "5") + level(2, "3") + order1
        << QStringList{row(11, "500", "25", "5", 1), row(12, "500", "15", "3", 2), row(13, "500", "5", "1", 5)};
    // The walk is as long as the shorter of the two lists: here the chain runs out first, in the
    // next row the level table does.
    QTest::newRow("three sponsors, five levels: three records")
        << chain({11, 12, 13}) + level(1, "5") + level(2, "4") + level(3, "3") + level(4, "2") + level(5, "1") + order1
        << QStringList{row(11, "500", "25", "5", 1), row(12, "500", "20", "4", 2), row(13, "500", "15", "3", 3)};
    QTest::newRow("five sponsors, two levels: two records")
        << full + level(1, "5") + level(2, "4") + order1
        << QStringList{row(11, "500", "25", "5", 1), row(12, "500", "20", "4", 2)};
    QTest::newRow("sponsor missing from the clients ends the walk")
        << member(100, 11) + member(11, 99) + level(1, "5") + level(2, "4") + order1
        << QStringList{row(11, "500", "25", "5", 1)};

    const QString levels = level(1, "5") + level(2, "3") + level(3, "1");
    // Client 0 is given sponsor 12 on purpose. If the walk followed sponsor 0 as an ordinary
    // client, 0 and 12 would appear here as levels 2 and 3.
    QTest::newRow("sponsor 0 ends the walk even where a client 0 exists")
        << member(100, 11) + member(11, 0) + member(0, 12) + member(12, 0) + levels + order1
        << QStringList{row(11, "500", "25", "5", 1)};
    // A skipped member still uses up its level. 11 would have had 5 %, yet 12 is paid 3 % as level
    // 2 and 13 gets 1 % as level 3; the 5 % is not handed on to anyone.
    QTest::newRow("inactive member loses its level, the next is paid at the next rate")
        << member(100, 11) + member(11, 12, "'N'") + member(12, 13) + member(13, 0) + levels + order1
        << QStringList{row(12, "500", "15", "3", 2), row(13, "500", "5", "1", 3)};
    // A comparison that ignores case would pay 11 at level 1. Both 11 and 12 use up their levels,
    // so only 13 is left, with 1 % of 500.
    QTest::newRow("active flag compared exactly: 's' and NULL are not active")
        << member(100, 11) + member(11, 12, "'s'") + member(12, 13, "NULL") + member(13, 0) + levels + order1
        << QStringList{row(13, "500", "5", "1", 3)};
    // Only the 60 of order 50 counts for member 12, which is less than its 100. The 200 are a day
    // early, the 300 a day late, and order 52 has status "A", so any one of them counted by
    // mistake would bring a level 2 record.
    QTest::newRow("member below its minimum on the closing day; earlier and open orders do not count")
        << member(100, 11) + member(11, 12) + member(12, 13, "'S'", "100") + member(13, 0) + levels + order1 +
               purchase(50, 12, "60", "2024-03-15") + purchase(51, 12, "200", "2024-03-14") +
               purchase(52, 12, "100", "2024-03-15", "A") + purchase(53, 12, "300", "2024-03-16")
        << QStringList{row(11, "500", "25", "5", 1), row(13, "500", "5", "1", 3)};
    // 60 + 40 gives exactly 100, so the minimum is met by reaching it, not only by passing it.
    QTest::newRow("member reaching its minimum exactly on the closing day")
        << member(100, 11) + member(11, 12) + member(12, 13, "'S'", "100") + member(13, 0) + levels + order1 +
               purchase(50, 12, "60", "2024-03-15") + purchase(51, 12, "40", "2024-03-15")
        << QStringList{row(11, "500", "25", "5", 1), row(12, "500", "15", "3", 2), row(13, "500", "5", "1", 3)};
    QTest::newRow("negative minimum means none")
        << member(100, 11) + member(11, 0, "'S'", "-5") + levels + order1 << QStringList{row(11, "500", "25", "5", 1)};
    // The last argument of order() is what the order itself adds to the buyer's purchases. The
    // buyer has 100 of its 500 on the closing day, and the 1000 bought the day before do not help.
    // The buyer's minimum decides for the whole order, so neither 11 nor 12 is paid.
    QTest::newRow("buyer below its own minimum: no record")
        << member(100, 11, "'S'", "500") + member(11, 12) + member(12, 0) + levels +
               order(1, 100, "1000", "50", "100") + purchase(50, 100, "1000", "2024-03-14")
        << QStringList{};
    // The order's own 100 and the other purchase of 50 add up to the minimum of 150, so the order
    // being paid counts towards its buyer's minimum.
    QTest::newRow("buyer reaching its minimum with the day's orders")
        << member(100, 11, "'S'", "150") + member(11, 0) + levels + order(1, 100, "1000", "50", "100") +
               purchase(50, 100, "50", "2024-03-15")
        << QStringList{row(11, "500", "25", "5", 1)};
    // The active flag matters for those who are paid, not for the one who buys.
    QTest::newRow("inactive buyer still pays the upline")
        << member(100, 11, "'N'") + member(11, 0) + levels + order1 << QStringList{row(11, "500", "25", "5", 1)};
    // A rate of 0 is not a reason to skip the member: a record with commission 0 is written, and
    // NULL is read as 0. This differs from an order whose own percentage is 0, as the next row
    // shows.
    QTest::newRow("level percentual 0 or NULL still writes a record")
        << chain({11, 12}) + level(1, "0") + level(2, "NULL") + order1
        << QStringList{row(11, "500", "0", "0", 1), row(12, "500", "0", "0", 2)};
    QTest::newRow("perccomissao 0 or NULL writes nothing")
        << chain({11}) + levels + order(1, 100, "1000", "0") + order(2, 100, "1000", "NULL") << QStringList{};

    // The run rounds nothing; a DECIMAL column keeps the amounts to its own scale.
    const double base = 33.33 * 999.99 / 100;
    // The base is 333.296667 and 7 % of it is 23.33076669. The commission is worked out from the
    // unrounded base, and storedAmount() turns each figure into the text its column gives back, so
    // the test does not fix a number of decimals itself.
    QTest::newRow("amounts written as computed, not rounded")
        << chain({11}) + level(1, "7") + order(1, 100, "999.99", "33.33")
        << QStringList{row(11, storedAmount("valor", base), storedAmount("comissao", base * 7 / 100), "7", 1)};

    const QString two = chain({11, 12}) + level(1, "5") + level(2, "3") + order1;
    // The block holds for one member only: the closed record of 11 stays as it was, no new one is
    // added for it, and the walk goes on to pay 12 at level 2.
    QTest::newRow("closed record of the same company blocks the member")
        << two + existing(11, "1", "99", "9", 1, 1, 1, "F")
        << QStringList{row(11, "1", "99", "9", 1, 1, 1, "F"), row(12, "500", "15", "3", 2)};
    // Each of the three closed records differs from the new one in a single part of the key:
    // company 2, order 2, or kind BONIFICACAO. All three stay, and 11 still gets its 25 beside
    // them.
    QTest::newRow("closed record of another company, order or kind does not block")
        << two + existing(11, "1", "99", "9", 1, 1, 2, "F") + existing(11, "1", "98", "9", 1, 2, 1, "F") +
               existing(11, "1", "97", "9", 0, 1, 1, "F", "BONIFICACAO")
        << QStringList{row(11, "1", "97", "9", 0, 1, 1, "F", "BONIFICACAO"), row(11, "1", "98", "9", 1, 2, 1, "F"),
                       row(11, "1", "99", "9", 1, 1, 2, "F"), row(11, "500", "25", "5", 1),
                       row(12, "500", "15", "3", 2)};
    // "F" blocks and "A" is replaced; a status that is neither leaves the old record in place and
    // the new one is added next to it.
    QTest::newRow("record of another status neither blocks nor is removed")
        << two + existing(11, "1", "99", "9", 1, 1, 1, "X")
        << QStringList{row(11, "1", "99", "9", 1, 1, 1, "X"), row(11, "500", "25", "5", 1),
                       row(12, "500", "15", "3", 2)};
    // Only the record with 99 shares company, order and member with a new one, so it alone gives
    // way to the 25. The removal must stay as narrow as this, or records of company 2 and of order
    // 2 would be lost.
    QTest::newRow("earlier open record replaced; other companies' and orders' kept")
        << two + existing(11, "1", "99", "9", 1) + existing(11, "1", "98", "9", 1, 1, 2) +
               existing(12, "1", "97", "9", 2, 2)
        << QStringList{row(11, "1", "98", "9", 1, 1, 2), row(11, "500", "25", "5", 1), row(12, "1", "97", "9", 2, 2),
                       row(12, "500", "15", "3", 2)};
    // The walk is 11, 12, 11 and ends because there are three levels. The first visit writes 25
    // for 11; the third step finds that open record, removes it and writes 5 at level 3. The loop
    // is thus bounded by the level table, not by remembering who was seen.
    QTest::newRow("sponsor loop: one record per member, the later level's")
        << member(100, 11) + member(11, 12) + member(12, 11) + levels + order1
        << QStringList{row(11, "500", "5", "1", 3), row(12, "500", "15", "3", 2)};
}

void TestLevelCommissions::writesLevelRecords() {
    QFETCH(QString, script);
    QFETCH(QStringList, expected);

    RunScenario scenario(Catalogue + script, Today);
    QVERIFY2(scenario.isReady(), qPrintable(scenario.error()));
    // The base date must be set before run(), which selects the orders by it.
    scenario.window.setBaseDate(RunStart);

    // The records are compared as text, so the expected ones are put in text order, where "10"
    // comes before "2".
    expected.sort();
    QCOMPARE(scenario.run(), expected);
    QVERIFY(scenario.window.messages.isEmpty());
    // One close with no message marks a run that reached its end. Runs that stop early are told
    // apart by a count of 0.
    QCOMPARE(scenario.window.closes, 1);
}

// The first run always leaves 25 for 11 and 15 for 12. `between` is SQL run after it, and
// `expected` is what the table holds after the second run.
void TestLevelCommissions::repeatedRun_data() {
    QTest::addColumn<QString>("between");
    QTest::addColumn<QStringList>("expected");

    // Both runs see 100 -> 11 -> 12 with levels of 5 % and 3 %; the changes made between
    // them raise the levels to 6 % and 4 %, so a replaced record shows the new rates.
    const QString newRates = QStringLiteral("update nivel_comissao set percentual = percentual + 1;\n");
    QTest::newRow("nothing changed: one open record each, same amounts")
        << QString() << QStringList{row(11, "500", "25", "5", 1), row(12, "500", "15", "3", 2)};
    QTest::newRow("new rates replace the open records")
        << newRates << QStringList{row(11, "500", "30", "6", 1), row(12, "500", "20", "4", 2)};
    // An old record is removed only when its member is about to get a new one. 11 is now inactive
    // and is passed over before that point, so its 25 at 5 % stays, while 12 moves on to 4 %.
    QTest::newRow("member set inactive keeps its earlier record unchanged")
        << newRates + "update cliente set ativo = 'N' where codigo = 11;\n"
        << QStringList{row(11, "500", "25", "5", 1), row(12, "500", "20", "4", 2)};
    // With the sponsor of 11 set to 0 the walk ends there. 12 is not visited, so its record from
    // the first run stays at 3 % although the level now says 4 %.
    QTest::newRow("member no longer reached keeps its earlier record")
        << newRates + "update cliente set cliente = 0 where codigo = 11;\n"
        << QStringList{row(11, "500", "30", "6", 1), row(12, "500", "15", "3", 2)};
    // With a base of 0 no member is visited, so the first run's records are not removed either.
    QTest::newRow("base become 0 leaves every record")
        << newRates + "update pedido set perccomissao = 0;\n"
        << QStringList{row(11, "500", "25", "5", 1), row(12, "500", "15", "3", 2)};
    QTest::newRow("record closed in between is kept and blocks its member")
        << newRates + "update comissao_clie set status = 'F' where cliente = 11;\n"
        << QStringList{row(11, "500", "25", "5", 1, 1, 1, "F"), row(12, "500", "20", "4", 2)};
}

void TestLevelCommissions::repeatedRun() {
    QFETCH(QString, between);
    QFETCH(QStringList, expected);

    RunScenario scenario(Catalogue + chain({11, 12}) + level(1, "5") + level(2, "3") + order(1, 100, "1000"), Today);
    QVERIFY2(scenario.isReady(), qPrintable(scenario.error()));
    scenario.window.setBaseDate(RunStart);
    // This run only prepares the table. Its result is left unchecked because writesLevelRecords
    // covers a single run.
    scenario.run();
    QVERIFY2(scenario.db.run(between), qPrintable(scenario.error()));

    expected.sort();
    QCOMPARE(scenario.run(), expected);
    QVERIFY(scenario.window.messages.isEmpty());
}

// The company and the user are the boxes' values when each record is made: an edit made
// while the run lets events through counts from the next order on, for the closed-record
// check too.
void TestLevelCommissions::companyAndUserReadForEachRecord() {
    // The closed record belongs to order 2 and company 8. It can block 11 only if the check uses
    // the company the box shows during the second order, not the one from the start of the run.
    RunScenario scenario(Catalogue + chain({11, 12}) + level(1, "5") + level(2, "3") + order(1, 100, "1000") +
                             order(2, 100, "200") + existing(11, "1", "99", "9", 1, 2, 8, "F"),
                         Today);
    QVERIFY2(scenario.isReady(), qPrintable(scenario.error()));
    FakeRunWindow& window = scenario.window;
    window.setBaseDate(RunStart);
    // The run lets events through before it makes each order's records, so the count is 1 for the
    // first order and 2 for the second. That gives company 7 and user 41, then company 8 and user
    // 42.
    window.onProcessEvents = [&] {
        window.empresa = 6 + window.eventsLetThrough;
        window.usuario = 40 + window.eventsLetThrough;
    };
    const QStringList written = scenario.run();

    // In order 2 the base is 50 % of 200, which is 100. 11 is blocked by its closed record in
    // company 8, so only 12 is paid, 3 % of 100.
    QStringList expected{row(11, "500", "25", "5", 1, 1, 7, "A", "PEDIDO", 41),
                         row(12, "500", "15", "3", 2, 1, 7, "A", "PEDIDO", 41), row(11, "1", "99", "9", 1, 2, 8, "F"),
                         row(12, "100", "3", "3", 2, 2, 8, "A", "PEDIDO", 42)};
    expected.sort();
    QCOMPARE(written, expected);
}

// These rows call the level commissions directly, which allows a purchase period of several days.
// Sponsor 12 has no minimum, so r12 alone means that 11 failed its test, and an empty list means
// that the buyer did.
void TestLevelCommissions::minimumPurchaseWithinWindow_data() {
    QTest::addColumn<double>("compraMinima");
    QTest::addColumn<QDate>("inicio");
    QTest::addColumn<QDate>("fim");
    QTest::addColumn<QStringList>("expected");

    // Buyer 100 (stored minimum 1000) bought 1000 on 03-10; sponsor 11 (minimum 100) bought
    // 100 on 03-10; sponsor 12 has no minimum. Order 7, movement date 2024-02-29, flag "N".
    const QString r11 = QStringLiteral("1|37|2024-02-29|7|PEDIDO|11|500|25|5|A|N|1");
    const QString r12 = QStringLiteral("1|37|2024-02-29|7|PEDIDO|12|500|15|3|A|N|2");
    // The period ends on 03-09, a day before the purchases. The buyer would fail its stored 1000,
    // but a passed 0 turns its test off, so 12 is still paid.
    QTest::newRow("buyer minimum passed as 0: the stored one is not looked at")
        << 0.0 << QDate(2024, 3, 1) << QDate(2024, 3, 9) << QStringList{r12};
    // The passed 1 serves only as a switch. What is compared with the purchases is the stored
    // 1000, and the period holds none of them.
    QTest::newRow("buyer minimum passed non-zero: the stored one is tested")
        << 1.0 << QDate(2024, 3, 1) << QDate(2024, 3, 9) << QStringList{};
    QTest::newRow("buyer minimum passed negative: the stored one is tested")
        << -1.0 << QDate(2024, 3, 1) << QDate(2024, 3, 9) << QStringList{};
    // The period is one single day and still finds the purchases made on it, so both of its ends
    // are included.
    QTest::newRow("purchases within the period qualify buyer and sponsor")
        << 1.0 << QDate(2024, 3, 10) << QDate(2024, 3, 10) << QStringList{r11, r12};
    QTest::newRow("period starting after the purchases")
        << 0.0 << QDate(2024, 3, 11) << QDate(2024, 3, 31) << QStringList{r12};
    QTest::newRow("period ending before the purchases")
        << 0.0 << QDate(2024, 2, 1) << QDate(2024, 3, 9) << QStringList{r12};
}

void TestLevelCommissions::minimumPurchaseWithinWindow() {
    QFETCH(double, compraMinima);
    QFETCH(QDate, inicio);
    QFETCH(QDate, fim);
    QFETCH(QStringList, expected);

    RunScenario scenario(member(100, 11, "'S'", "1000") + member(11, 12, "'S'", "100") + member(12, 0) + level(1, "5") +
                             level(2, "3") + purchase(50, 100, "1000", "2024-03-10") +
                             purchase(51, 11, "100", "2024-03-10"),
                         Today);
    QVERIFY2(scenario.isReady(), qPrintable(scenario.error()));
    scenario.window.setBaseDate(RunStart);
    QCOMPARE(scenario.run(), QStringList()); // no order to walk: only connects
    QVERIFY(scenario.generator.session().connection().isOpen());

    // The base is 50 % of the 1000 passed here, so 500, and the levels give 25 and 15. The
    // movement date lies outside the purchase period on purpose: it goes into the record and plays
    // no part in the minimum.
    scenario.generator.levelCommissions().LancaComissaoNiveis(
        7, 100, compraMinima, 1000, inicio, fim, QDate(2024, 2, 29), 50, QStringLiteral("PEDIDO"), QStringLiteral("N"));
    // The direct call goes past the run's own loop over the orders, so the test itself tells the
    // writer that order 7 is done before it reads the table.
    scenario.generator.writer().orderWalked(7);
    QCOMPARE(scenario.db.commissions(), expected);
    // With no records the query would return no date at all, so this is checked only where
    // something was written. The date is the current day, not the movement date of 02-29.
    if (!expected.isEmpty())
        QCOMPARE(scenario.db.rows("select distinct data from comissao_clie"), QStringList{"2024-03-20"});
    QVERIFY(scenario.window.messages.isEmpty());
}

// Two of the orders would write nothing even with levels in place. That they abort as well shows
// that the level table is looked at before the base and before the buyer's minimum.
void TestLevelCommissions::emptyLevelTableAbortsTheRun_data() {
    QTest::addColumn<QString>("script");
    // There are two orders here so that a run that carried on after the first one would show the
    // message twice.
    QTest::newRow("order with a base") << chain({11}) + order(1, 100, "1000") + order(2, 100, "1000");
    QTest::newRow("order with perccomissao 0") << chain({11}) + order(1, 100, "1000", "0");
    QTest::newRow("buyer below its minimum")
        << member(100, 11, "'S'", "500") + member(11, 0) + order(1, 100, "1000", "50", "100");
}

void TestLevelCommissions::emptyLevelTableAbortsTheRun() {
    QFETCH(QString, script);
    RunScenario scenario(Catalogue + script + existing(11, "1", "99", "9", 1), Today);
    QVERIFY2(scenario.isReady(), qPrintable(scenario.error()));
    scenario.window.setBaseDate(RunStart);

    // The user has already been told by the message, so the exception carries the run out without
    // a second one.
    QVERIFY_THROWS_EXCEPTION(SilentAbort, scenario.run());
    QCOMPARE(scenario.window.messages, QStringList{NoLevels});
    QCOMPARE(scenario.window.closes, 0);
    // The open record of member 11 belongs to the order that aborts the run. It must still be
    // there, as the abort comes before any removal.
    QCOMPARE(scenario.db.commissions(), QStringList{row(11, "1", "99", "9", 1)});
}

// A failing closed-record check is forced by renaming `status`: the check can no longer
// run, and neither could the removal nor the insert. So a member whose failed check did
// not stop its record would show up as a further message (the removal) or as a run ended
// by the insert's error.
void TestLevelCommissions::failingCheckSkipsTheMemberAndGoesOn() {
    // The ALTER stands last because the statements before it may still need the column under its
    // old name.
    RunScenario scenario(Catalogue + chain({11, 12}) + level(1, "5") + level(2, "3") + order(1, 100, "1000") +
                             order(2, 100, "500") + "alter table comissao_clie change status situacao char(1) null;",
                         Today);
    QVERIFY2(scenario.isReady(), qPrintable(scenario.error()));
    FakeRunWindow& window = scenario.window;
    window.setBaseDate(RunStart);
    scenario.run();

    // The server words the unknown column its own way (it differs between versions): ask it.
    QSqlQuery probe(scenario.db.admin());
    // The same statement the run uses is sent through the admin connection. The values do not
    // affect the text, since the statement fails on the column name.
    QVERIFY(!probe.exec(closedRecordCheck(1, 1, 11, QStringLiteral("PEDIDO"))));
    const QString serverText = probe.lastError().databaseText();
    QVERIFY2(serverText.contains("Unknown column 'status'"), qPrintable(serverText));
    const QString message = CheckFailure + serverText;
    // Two orders with two sponsors each make four checks, and each failing check shows one
    // message. Fewer would mean that a failure had ended the walk or the run.
    QCOMPARE(window.messages, QStringList(4, message));
    QCOMPARE(window.closes, 1);
    QCOMPARE(scenario.db.rows("select count(*) from comissao_clie"), QStringList{"0"});
}

// `condition` follows trigger syntax: a DELETE names the row as OLD, an INSERT as NEW. `refusal`
// is the text the server gives back, which lets the test recognise it in the message.
void TestLevelCommissions::failingReplaceOfAnOpenRecord_data() {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("condition");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<bool>("endsTheRun");
    QTest::addColumn<QStringList>("expected");

    // Chain 11, 12, 13 at 5, 3 and 1 %; 11 and 12 hold open records of an earlier run; the
    // write that fails is member 12's.
    // clang-format off
    QTest::newRow("failing removal: shown, nothing written for the member, the run goes on")
        << "DELETE" << "OLD.cliente = 12" << "remocao bloqueada" << false
        << QStringList{row(11, "500", "25", "5", 1), row(12, "1", "98", "9", 2), row(13, "500", "5", "1", 3)};
    // The removal for 12 had already gone through when its insert was refused, and the old 98 is
    // back in the table. The new record of 11 was written before that and stays, so the rollback
    // covers one member's replacement, not the whole order.
    QTest::newRow("failing insert: the removal rolled back, the run ended before 13")
        << "INSERT" << "NEW.cliente = 12" << "gravacao bloqueada" << true
        << QStringList{row(11, "500", "25", "5", 1), row(12, "1", "98", "9", 2)};
    // clang-format on
}

void TestLevelCommissions::failingReplaceOfAnOpenRecord() {
    QFETCH(QString, operation);
    QFETCH(QString, condition);
    QFETCH(QString, refusal);
    QFETCH(bool, endsTheRun);
    QFETCH(QStringList, expected);

    RunScenario scenario(Catalogue + chain({11, 12, 13}) + level(1, "5") + level(2, "3") + level(3, "1") +
                             order(1, 100, "1000") + existing(11, "1", "99", "9", 1) + existing(12, "1", "98", "9", 2),
                         Today);
    QVERIFY2(scenario.isReady(), qPrintable(scenario.error()));
    // The refusal has to be set up after the scenario has loaded its rows. Set earlier, the INSERT
    // case would refuse the fixture's own record for member 12.
    QVERIFY2(scenario.db.failOnCommission(operation, condition, refusal), qPrintable(scenario.error()));
    scenario.window.setBaseDate(RunStart);

    // Stays empty when no DatabaseError is thrown, which is what the removal case expects.
    QString thrown;
    try {
        scenario.run();
    } catch (const DatabaseError& error) {
        thrown = error.namedMessage();
    }
    // A failing removal is the statement runner's: shown, and the member skipped. A failing
    // insert ends the run with the member named before the server's words, for the window to
    // show.
    QCOMPARE(thrown, endsTheRun
                         ? QStringLiteral("Pedido 1, membro 12 (PEDIDO): a gravação do registro falhou: ") + refusal
                         : QString());
    QCOMPARE(scenario.window.messages, endsTheRun ? QStringList() : QStringList{CheckFailure + refusal});
    QCOMPARE(scenario.window.closes, endsTheRun ? 0 : 1);
    QCOMPARE(scenario.db.commissions(), expected);
}

// The tables are dropped at the end of each script, once the fixture rows are in place, so it is
// the run that meets the missing table.
void TestLevelCommissions::failingLookupsEndTheRun_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("table");
    const QString levels = level(1, "5");
    // clang-format off
    QTest::newRow("level table")
        << chain({11}) + order(1, 100, "1000") + "drop table nivel_comissao;" << "nivel_comissao";
    // The same table is dropped as in the next row. What sets them apart is the buyer's minimum of
    // 10, which makes the run read the buyer's purchases before it looks for a sponsor.
    QTest::newRow("buyer's minimum")
        << member(100, 11, "'S'", "10") + member(11, 0) + levels + order(1, 100, "1000") + "drop table graduacao_marketing;"
        << "graduacao_marketing";
    // This buyer has a minimum of 0 and is not tested, so the first read that needs the dropped
    // table is the lookup of its sponsor.
    QTest::newRow("sponsor lookup")
        << chain({11}) + levels + order(1, 100, "1000") + "drop table graduacao_marketing;" << "graduacao_marketing";
    // clang-format on
}

void TestLevelCommissions::failingLookupsEndTheRun() {
    QFETCH(QString, script);
    QFETCH(QString, table);
    RunScenario scenario(Catalogue + script, Today);
    QVERIFY2(scenario.isReady(), qPrintable(scenario.error()));
    scenario.window.setBaseDate(RunStart);
    try {
        scenario.run();
        // Reached only if run() returned normally; without it a run that ignored the failure would
        // go on to the checks below.
        QFAIL("the run went on after a failing lookup");
    } catch (const DatabaseError& error) {
        // The database name is taken from the connection because the server writes it into its
        // message. A failing read names the order only, while a failing insert also names the
        // member.
        QCOMPARE(error.namedMessage(),
                 QStringLiteral("Pedido 1: a leitura dos dados do pedido falhou: Table '%1.%2' doesn't exist")
                     .arg(scenario.db.connection().database, table));
    }
    // The error leaves run() as an exception, and showing it is left to the caller, so the window
    // has neither a message nor a close.
    QVERIFY(scenario.window.messages.isEmpty());
    QCOMPARE(scenario.window.closes, 0);
}

// `sponsor` is the value returned, 0 when there is none. `ativo` is the flag as read, and `minimo`
// is "S" when the minimum is met or there is none, "N" otherwise.
void TestLevelCommissions::sponsorLookup_data() {
    QTest::addColumn<qint64>("membro");
    QTest::addColumn<QDate>("inicio");
    QTest::addColumn<QDate>("fim");
    QTest::addColumn<qint64>("sponsor");
    QTest::addColumn<QString>("ativo");
    QTest::addColumn<QString>("minimo");

    const QDate day = Closing;
    // clang-format off
    QTest::newRow("member unknown") << qint64(999) << day << day << qint64(0) << "N" << "N";
    QTest::newRow("sponsor 0") << qint64(200) << day << day << qint64(0) << "N" << "N";
    // NULL, 0 and a number without a client all come back as 0 with both flags "N", so the caller
    // has a single case that ends its walk.
    QTest::newRow("sponsor NULL") << qint64(201) << day << day << qint64(0) << "N" << "N";
    QTest::newRow("sponsor not a client") << qint64(202) << day << day << qint64(0) << "N" << "N";
    QTest::newRow("active sponsor, no minimum") << qint64(203) << day << day << qint64(30) << "S" << "S";
    // The lookup hands the flag on unchanged; the exact comparison with "S" is made by the caller,
    // which does not pay a member with "s".
    QTest::newRow("active flag as stored") << qint64(204) << day << day << qint64(31) << "s" << "S";
    QTest::newRow("active flag NULL reads empty") << qint64(205) << day << day << qint64(32) << "" << "S";
    QTest::newRow("below minimum on the day") << qint64(206) << day << day << qint64(33) << "S" << "N";
    // The day before adds 200 to the 60 of the day, so the same sponsor that failed in the row
    // above now passes its minimum of 100.
    QTest::newRow("minimum reached over two days") << qint64(206) << day.addDays(-1) << day << qint64(33) << "S" << "S";
    QTest::newRow("minimum reached exactly") << qint64(207) << day << day << qint64(34) << "S" << "S";
    QTest::newRow("negative minimum") << qint64(208) << day << day << qint64(35) << "S" << "S";
    // Sponsor 37 has a minimum of 0 and a total of -50. Comparing the two would give "N", so a
    // minimum of 0 has to skip the comparison.
    QTest::newRow("no minimum whatever the day's total, a negative one too")
        << qint64(210) << day << day << qint64(37) << "S" << "S";
    // The sponsor's number is returned even though both flags are "N". The walk needs it to go on
    // to the next sponsor after skipping this one.
    QTest::newRow("inactive sponsor with nothing bought") << qint64(209) << day << day << qint64(36) << "N" << "N";
    // clang-format on
}

void TestLevelCommissions::sponsorLookup() {
    QFETCH(qint64, membro);
    QFETCH(QDate, inicio);
    QFETCH(QDate, fim);
    QFETCH(qint64, sponsor);
    QFETCH(QString, ativo);
    QFETCH(QString, minimo);

    // Each member from 200 on stands for one case and has its own sponsor from 30 on, so the
    // purchases of one case do not count in another.
    QString script = member(200, 0) + member(201, "NULL") + member(202, 99) + member(203, 30) + member(30, 0) +
                     member(204, 31) + member(31, 0, "'s'") + member(205, 32) + member(32, 0, "NULL") +
                     member(206, 33) + member(33, 0, "'S'", "100") + member(207, 34) + member(34, 0, "'S'", "100") +
                     member(208, 35) + member(35, 0, "'S'", "-1") + member(209, 36) + member(36, 0, "'N'", "100") +
                     member(210, 37) + member(37, 0);
    // 33 bought 60 on the day, 200 the day before, 100 in an open order; 34 bought 100 on
    // the day in two orders; 37 has a return of 50 on the day.
    script += purchase(1, 33, "60", "2024-03-15") + purchase(2, 33, "200", "2024-03-14") +
              purchase(3, 33, "100", "2024-03-15", "A") + purchase(4, 34, "60", "2024-03-15") +
              purchase(5, 34, "40", "2024-03-15") + purchase(6, 37, "-50", "2024-03-15");
    RunScenario scenario(script);
    QVERIFY2(scenario.isReady(), qPrintable(scenario.error()));
    scenario.window.setBaseDate(RunStart);
    scenario.run(); // no order to walk: only connects

    // The "?" is not a value the lookup gives, so it would show up if a path returned without
    // setting the flags, as in the cases with no sponsor.
    QString gotAtivo = "?";
    QString gotMinimo = "?";
    QCOMPARE(scenario.generator.levelCommissions().BuscaSupervisor(membro, inicio, fim, gotAtivo, gotMinimo), sponsor);
    QCOMPARE(gotAtivo, ativo);
    QCOMPARE(gotMinimo, minimo);
}

// `remaining` is the number of rows left of the two inserted, which shows whether the statement
// really changed the table.
void TestLevelCommissions::statementRunner_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("modo");
    QTest::addColumn<bool>("blockDelete");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("message"); // %1: the database's name
    QTest::addColumn<QString>("remaining");

    // clang-format off
    QTest::newRow("C reads the first column of the first row")
        << "select comissao, codigo from comissao_clie order by codigo" << "C" << false << "12.5" << "" << "2";
    QTest::newRow("any mode but E reads")
        << "select codigo from comissao_clie order by codigo desc" << "X" << false << "2" << "" << "2";
    QTest::newRow("no row reads empty")
        << "select codigo from comissao_clie where codigo = 0" << "C" << false << "" << "" << "2";
    // An empty result stands for NULL here and for no row in the case above, so a caller cannot
    // tell the two apart by the result.
    QTest::newRow("NULL reads empty") << "select usuario from comissao_clie" << "C" << false << "" << "" << "2";
    QTest::newRow("E executes and returns empty")
        << "delete from comissao_clie where codigo = 1" << "E" << false << "" << "" << "1";
    // In mode E the 42 is thrown away: the mode decides what is returned, not the kind of
    // statement.
    QTest::newRow("E on a select returns empty") << "select 42" << "E" << false << "" << "" << "2";
    QTest::newRow("failing select")
        << "select codigo from nao_existe" << "C" << false << "ERRO" << "Table '%1.nao_existe' doesn't exist" << "2";
    // A failure gives "ERRO" as the result in mode E too, where success gives an empty text, so a
    // caller can tell a refused delete from one that worked.
    QTest::newRow("failing delete")
        << "delete from comissao_clie" << "E" << true << "ERRO" << "remocao bloqueada" << "2";
    // clang-format on
}

void TestLevelCommissions::statementRunner() {
    QFETCH(QString, sql);
    QFETCH(QString, modo);
    QFETCH(bool, blockDelete);
    QFETCH(QString, result);
    QFETCH(QString, message);
    QFETCH(QString, remaining);

    // The columns left out stay NULL, which the case reading `usuario` relies on.
    RunScenario scenario("insert into comissao_clie (codigo, comissao) values (1, 12.5), (2, NULL);");
    QVERIFY2(scenario.isReady(), qPrintable(scenario.error()));
    ErpTestDatabase& db = scenario.db;
    GenerationRun& generator = scenario.generator;
    FakeRunWindow& window = scenario.window;
    if (blockDelete)
        QVERIFY2(db.failOnCommission("DELETE", "1 = 1", "remocao bloqueada"), qPrintable(db.error()));
    window.setBaseDate(RunStart);
    scenario.run(); // no order to walk: only connects

    QCOMPARE(generator.statements().ExecutaSQL(sql, modo), result);
    // replace() leaves a message without %1 as it is, where arg() would print a warning about the
    // missing place marker.
    const QStringList messages =
        message.isEmpty() ? QStringList{}
                          : QStringList{CheckFailure + QString(message).replace("%1", db.connection().database)};
    QCOMPARE(window.messages, messages);
    QCOMPARE(db.rows("select count(*) from comissao_clie"), QStringList{remaining});
    // The auxiliary query is left usable whatever happened.
    QCOMPARE(generator.statements().ExecutaSQL("select 42", "C"), QStringLiteral("42"));
    // The list must be the same as before, so the working select after a failure added no message
    // of its own.
    QCOMPARE(window.messages, messages);
}

// run() is what connects, and it is not called here, so the statement fails in the client before
// any server is involved.
void TestLevelCommissions::statementRunnerWithoutConnection() {
    FakeRunWindow window;
    GenerationRun generator(window);
    QCOMPARE(generator.statements().ExecutaSQL("select 1", "C"), QStringLiteral("ERRO"));
    QCOMPARE(window.messages.size(), 1);
    // The rest of the text comes from Qt or its driver, so only the prefix is compared, and the
    // next check asks merely that something follows it.
    QVERIFY2(window.messages.first().startsWith(CheckFailure), qPrintable(window.messages.first()));
    QVERIFY2(window.messages.first().size() > CheckFailure.size(), "the failure's own text is missing");
}

// No widgets are needed because a fake window takes the place of the real one, so the tests also
// run without a display. The moc file has to be included below because the class with Q_OBJECT is
// defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestLevelCommissions)
#include "tst_levelcommissions.moc"
