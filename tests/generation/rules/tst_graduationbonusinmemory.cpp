// The graduation bonus over facts held in memory, with no server: the same decisions and
// records as tst_graduationbonus shows against the real server (each row below names its
// twin there), so that the rule can be changed and checked without a database.
#include "InMemoryWalk.h"

#include <QtTest>
#include <functional>

using Setup = std::function<void(InMemoryWalk&)>;
// Lets a std::function travel through the test table: addColumn<Setup> and QFETCH need it known as
// a metatype.
Q_DECLARE_METATYPE(Setup)

namespace {
// A bonus of order 1 as InMemoryWalk::writes shows it: its removal names no company and a
// failure ends the run.
QString bonus(qint64 cliente, const QString& valor, const QString& comissao, const QString& percentual) {
    // %1 stands twice and both take the client: bonus(11, "1000", "50", "5") gives
    // 11|1000|50|5|0|BONIFICACAO|1|BONIFICACAO|11||end.
    return QStringLiteral("%1|%2|%3|%4|0|BONIFICACAO|1|BONIFICACAO|%1||end")
        .arg(QString::number(cliente), valor, comissao, percentual);
}

// Members 11, 12, ... sponsoring each other upward, with these graduations' percentages.
Setup graduatedChain(const QList<double>& percentages) {
    // The list is captured by value because the callable runs later, in the test function, after
    // the data function has returned.
    return [percentages](InMemoryWalk& walk) {
        // The last member gets sponsor 0, which ends the chain: three percentages give 11 -> 12 ->
        // 13 -> 0.
        for (qsizetype i = 0; i < percentages.size(); ++i)
            walk.graduated(11 + i, i + 1 < percentages.size() ? 12 + i : 0, percentages[i]);
    };
}
} // namespace

class TestGraduationBonusInMemory : public QObject {
    Q_OBJECT

private slots:
    void paysTheDifferencesUpTheChain_data();
    void paysTheDifferencesUpTheChain();
    void maximumCarriedFromBelow_data();
    void maximumCarriedFromBelow();
};

void TestGraduationBonusInMemory::paysTheDifferencesUpTheChain_data() {
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<double>("valorLiquido");
    QTest::addColumn<QStringList>("expected");

    // The running maximum goes 0, 5, 5, 8, 8, 10. Only a rise is paid: 5, then 8 - 5 = 3, then 10
    // - 8 = 2 percent of 1000.
    QTest::newRow("5, 3, 8, 8, 10 pays the first, third and fifth the differences")
        << graduatedChain({5, 3, 8, 8, 10}) << 1000.0
        << QStringList{bonus(11, "1000", "50", "5"), bonus(13, "1000", "30", "3"), bonus(15, "1000", "20", "2")};
    // 13 would have 10 - 5 = 5 percent to gain, but the walk stops at 12 and never reaches it.
    QTest::newRow("sponsor without graduation ends the walk") << Setup([](InMemoryWalk& walk) {
        walk.graduated(11, 12, 5);
        walk.member(12, 13);
        walk.graduated(13, 0, 10);
    }) << 1000.0 << QStringList{bonus(11, "1000", "50", "5")};
    QTest::newRow("first sponsor without graduation: nobody above is paid") << Setup([](InMemoryWalk& walk) {
        walk.member(11, 12);
        walk.graduated(12, 0, 10);
    }) << 1000.0 << QStringList{};
    QTest::newRow("graduation row without a percentage pays nothing and the walk goes on")
        << graduatedChain({0, 5}) << 1000.0 << QStringList{bonus(12, "1000", "50", "5")};
    QTest::newRow("sponsor code of no client: nothing")
        << Setup([](InMemoryWalk& walk) { walk.missing(11); }) << 1000.0 << QStringList{};
    // 2.5 % of 99.99 is 2.49975 and 5.25 % is 5.249475; both are written rounded to cents.
    QTest::newRow("fractional percentages: 2.5 then 5.25 more on 99.99")
        << graduatedChain({2.5, 7.75}) << 99.99
        << QStringList{bonus(11, "99.99", "2.5", "2.5"), bonus(12, "99.99", "5.25", "5.25")};
    QTest::newRow("0.285 rounds half up to 0.29")
        << graduatedChain({1}) << 28.5 << QStringList{bonus(11, "28.5", "0.29", "1")};
    // 1 % of 0.4 is 0.004, written as 0. Since the maximum is then 1, 12 gets no record and 13
    // gets 3 - 1 = 2 percent, 0.008, rounded to 0.01.
    QTest::newRow("bonus rounding to 0.00 is written and still raises the maximum")
        << graduatedChain({1, 1, 3}) << 0.4 << QStringList{bonus(11, "0.4", "0", "1"), bonus(13, "0.4", "0.01", "2")};
    // Coming round to 11 again could pay nothing, as its 5 is below the maximum of 8; the row
    // shows that the walk also terminates.
    QTest::newRow("loop A, B, A ends after both are paid") << Setup([](InMemoryWalk& walk) {
        walk.graduated(11, 12, 5);
        walk.graduated(12, 11, 8);
    }) << 1000.0 << QStringList{bonus(11, "1000", "50", "5"), bonus(12, "1000", "30", "3")};
    QTest::newRow("member sponsoring itself is paid once")
        << Setup([](InMemoryWalk& walk) { walk.graduated(11, 11, 5); }) << 1000.0
        << QStringList{bonus(11, "1000", "50", "5")};
    // The walk starts at 11, so 100 is met only as 11's sponsor and earns 10 - 5 = 5 percent.
    QTest::newRow("loop through the buyer pays the buyer once, as an upline member") << Setup([](InMemoryWalk& walk) {
        walk.graduated(100, 11, 10);
        walk.graduated(11, 100, 5);
    }) << 1000.0 << QStringList{bonus(11, "1000", "50", "5"), bonus(100, "1000", "50", "5")};
}

void TestGraduationBonusInMemory::paysTheDifferencesUpTheChain() {
    QFETCH(Setup, setup);
    QFETCH(double, valorLiquido);
    QFETCH(QStringList, expected);

    InMemoryWalk walk;
    setup(walk);
    // With a maximum of 0 the first graduated member is paid its whole percentage. It must be a
    // variable, as the call raises it in place.
    double maximo = 0;
    walk.bonus().LancaBonificacao(1, 11, maximo, valorLiquido);
    // The lists are compared unsorted, so the order of the writes, from the bottom of the chain
    // up, is checked too.
    QCOMPARE(walk.writes, expected);
}

void TestGraduationBonusInMemory::maximumCarriedFromBelow_data() {
    QTest::addColumn<double>("from");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<double>("after");

    QTest::newRow("from 0") << 0.0
                            << QStringList{bonus(11, "1000", "50", "5"), bonus(13, "1000", "30", "3"),
                                           bonus(15, "1000", "20", "2")}
                            << 10.0;
    // 5 and 3 stay under 6; 13 earns 8 - 6 = 2, 14 only equals the maximum, and 15 earns 10 - 8 =
    // 2.
    QTest::newRow("from 6 only 8 and 10 pay")
        << 6.0 << QStringList{bonus(13, "1000", "20", "2"), bonus(15, "1000", "20", "2")} << 10.0;
    // A carried maximum above every graduation must come back as 12, not lowered to the chain's
    // highest, 10.
    QTest::newRow("from 12 nobody pays and the maximum stays") << 12.0 << QStringList{} << 12.0;
}

void TestGraduationBonusInMemory::maximumCarriedFromBelow() {
    QFETCH(double, from);
    QFETCH(QStringList, expected);
    QFETCH(double, after);

    InMemoryWalk walk;
    graduatedChain({5, 3, 8, 8, 10})(walk);
    double maximo = from;
    walk.bonus().LancaBonificacao(1, 11, maximo, 1000);
    QCOMPARE(walk.writes, expected);
    QCOMPARE(maximo, after);
}

QTEST_GUILESS_MAIN(TestGraduationBonusInMemory)
#include "tst_graduationbonusinmemory.moc"
