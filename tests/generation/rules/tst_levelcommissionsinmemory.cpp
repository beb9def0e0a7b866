// Level commissions over facts held in memory, with no server: the same decisions and
// records as tst_levelcommissions shows against the real server (each row below names its
// twin there), so that the rules can be changed and checked without a database.
#include "InMemoryWalk.h"

#include "EventText.h"

#include <QtTest>
#include <functional>

using Setup = std::function<void(InMemoryWalk&)>;
Q_DECLARE_METATYPE(Setup)
Q_DECLARE_METATYPE(QVector<LevelRow>)

namespace {
const QDate Closing(2024, 3, 15);

// With porValor set, percentual is an amount of money instead of a rate: level(1, 10, true) pays
// 10 on a base of 40, where level(1, 10) would stand for 10 %. The nivel is written to the record
// but does not choose the sponsor.
LevelRow level(qint64 nivel, double percentual, bool porValor = false) {
    LevelRow row;
    row.nivel = nivel;
    row.percentual = percentual;
    row.porValor = porValor;
    return row;
}

// A record of order 1 as InMemoryWalk::writes shows it.
QString paid(qint64 cliente, const QString& valor, const QString& comissao, const QString& percentual, int nivel,
             qint64 pedido = 1) {
    // The client fills two places, the first field and the ninth, so paid(11, "500", "25", "5", 1)
    // gives 11|500|25|5|1|PEDIDO|1|PEDIDO|11|1|skip. The amounts come in as text because the
    // comparison is on the exact written form.
    return QStringLiteral("%1|%2|%3|%4|%5|PEDIDO|%6|PEDIDO|%1|1|skip")
        .arg(QString::number(cliente), valor, comissao, percentual, QString::number(nivel), QString::number(pedido));
}

// The buyer 100 and its sponsors upward, each sponsoring the one before; the last has none.
Setup chain(const QList<qint64>& sponsors) {
    // The list is captured by value: the setup runs in paysUpTheChain, after the data function and
    // its temporaries are gone.
    return [sponsors](InMemoryWalk& walk) {
        walk.member(100, sponsors.value(0, 0));
        // Reading one past the end yields the default 0, which closes the chain: chain({11, 12})
        // links 100 to 11, 11 to 12 and 12 to 0.
        for (qsizetype i = 0; i < sponsors.size(); ++i)
            walk.member(sponsors[i], sponsors.value(i + 1, 0));
    };
}

} // namespace

// Each test fills an InMemoryWalk with facts, runs LancaComissaoNiveis on it once and compares
// what the walk collected: the writes in order, the closed records kept, or the events told. A
// fresh walk per table row keeps facts from leaking into the next one.
class TestLevelCommissionsInMemory : public QObject {
    Q_OBJECT

private slots:
    void paysUpTheChain_data();
    void paysUpTheChain();
    void emptyLevelTableStopsBeforeAnyRecord();
    void decisionsAreToldStepByStep();
};

void TestLevelCommissionsInMemory::paysUpTheChain_data() {
    QTest::addColumn<QVector<LevelRow>>("levels");
    QTest::addColumn<Setup>("setup");
    // The buyer's minimum reaches the call as an argument, apart from the minimum stored with
    // member 100 in setup; the two rows that use it give both the same figure.
    QTest::addColumn<double>("buyerMinimum");
    QTest::addColumn<double>("valorLiquido");
    // The share of valorLiquido that forms the base: 80 at 50 % gives 40, and the levels are taken
    // from that 40.
    QTest::addColumn<double>("perc");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QStringList>("kept");

    const Setup full = chain({11, 12, 13, 14, 15});
    const QVector<LevelRow> three{level(1, 5), level(2, 3), level(3, 1)};
    // Base: 50 % of 1000 = 500.
    QTest::newRow("percentage level: 5 % of a base of 500")
        << QVector<LevelRow>{level(1, 5)} << full << 0.0 << 1000.0 << 50.0 << QStringList{paid(11, "500", "25", "5", 1)}
        << QStringList{};
    QTest::newRow("fixed amount whatever the base; the next level a percentage")
        << QVector<LevelRow>{level(1, 10, true), level(2, 4)} << full << 0.0 << 80.0 << 50.0
        << QStringList{paid(11, "40", "10", "10", 1), paid(12, "40", "1.6", "4", 2)} << QStringList{};
    // The third sponsor, 13, takes the third row of the table, and its record carries that row's
    // number 5; had nivel counted the steps upward, 15 would have been paid.
    QTest::newRow("levels 1, 2 and 5 taken by position, each record with its number")
        << QVector<LevelRow>{level(1, 5), level(2, 3), level(5, 1)} << full << 0.0 << 1000.0 << 50.0
        << QStringList{paid(11, "500", "25", "5", 1), paid(12, "500", "15", "3", 2), paid(13, "500", "5", "1", 5)}
        << QStringList{};
    QTest::newRow("three sponsors, five levels: three records")
        << QVector<LevelRow>{level(1, 5), level(2, 4), level(3, 3), level(4, 2), level(5, 1)} << chain({11, 12, 13})
        << 0.0 << 1000.0 << 50.0
        << QStringList{paid(11, "500", "25", "5", 1), paid(12, "500", "20", "4", 2), paid(13, "500", "15", "3", 3)}
        << QStringList{};
    QTest::newRow("five sponsors, two levels: two records")
        << QVector<LevelRow>{level(1, 5), level(2, 4)} << full << 0.0 << 1000.0 << 50.0
        << QStringList{paid(11, "500", "25", "5", 1), paid(12, "500", "20", "4", 2)} << QStringList{};
    // Member 11 names 99 as its sponsor, but 99 is marked missing, so the second level finds
    // nobody to pay though its row exists.
    QTest::newRow("sponsor missing from the clients ends the walk")
        << QVector<LevelRow>{level(1, 5), level(2, 4)} << Setup([](InMemoryWalk& walk) {
               walk.member(100, 11);
               walk.member(11, 99);
               walk.missing(99);
           })
        << 0.0 << 1000.0 << 50.0 << QStringList{paid(11, "500", "25", "5", 1)} << QStringList{};
    // Client 0 is given a sponsor of its own here, so a walk that looked 0 up instead of stopping
    // would write further records for 0 and 12.
    QTest::newRow("sponsor 0 ends the walk even where a client 0 exists") << three << Setup([](InMemoryWalk& walk) {
        walk.member(100, 11);
        walk.member(11, 0);
        walk.member(0, 12);
        walk.member(12, 0);
    }) << 0.0 << 1000.0 << 50.0 << QStringList{paid(11, "500", "25", "5", 1)}
                                                                          << QStringList{};
    // The level is used up, not passed on: 11 takes the 5 % row and gets nothing, and 12 is paid 3
    // % of 500 = 15, not 25.
    QTest::newRow("inactive member loses its level, the next is paid at the next rate")
        << three << Setup([](InMemoryWalk& walk) {
               walk.member(100, 11);
               walk.member(11, 12, "N");
               walk.member(12, 13);
               walk.member(13, 0);
           })
        << 0.0 << 1000.0 << 50.0 << QStringList{paid(12, "500", "15", "3", 2), paid(13, "500", "5", "1", 3)}
        << QStringList{};
    QTest::newRow("active flag compared exactly: 's' and NULL are not active")
        << three << Setup([](InMemoryWalk& walk) {
               walk.member(100, 11);
               walk.member(11, 12, "s");
               walk.member(12, 13, "");
               walk.member(13, 0);
           })
        << 0.0 << 1000.0 << 50.0 << QStringList{paid(13, "500", "5", "1", 3)} << QStringList{};
    QTest::newRow("member below its minimum on the closing day") << three << Setup([](InMemoryWalk& walk) {
        walk.member(100, 11);
        walk.member(11, 12);
        walk.member(12, 13, "S", 100);
        walk.member(13, 0);
        walk.bought(12, Closing, 60);
    }) << 0.0 << 1000.0 << 50.0 << QStringList{paid(11, "500", "25", "5", 1), paid(13, "500", "5", "1", 3)}
                                                                 << QStringList{};
    // The comparison includes equality: 100 bought against a minimum of 100 qualifies, where 60 in
    // the row before did not.
    QTest::newRow("member reaching its minimum exactly on the closing day")
        << three << Setup([](InMemoryWalk& walk) {
               walk.member(100, 11);
               walk.member(11, 12);
               walk.member(12, 13, "S", 100);
               walk.member(13, 0);
               walk.bought(12, Closing, 100);
           })
        << 0.0 << 1000.0 << 50.0
        << QStringList{paid(11, "500", "25", "5", 1), paid(12, "500", "15", "3", 2), paid(13, "500", "5", "1", 3)}
        << QStringList{};
    QTest::newRow("negative minimum means none") << three << Setup([](InMemoryWalk& walk) {
        walk.member(100, 11);
        walk.member(11, 0, "S", -5);
    }) << 0.0 << 1000.0 << 50.0 << QStringList{paid(11, "500", "25", "5", 1)}
                                                 << QStringList{};
    // The buyer's own minimum is a gate in front of the whole walk: 100 bought of 500 stops the
    // payment of 11 and 12, though neither has a minimum to meet.
    QTest::newRow("buyer below its own minimum: no record") << three << Setup([](InMemoryWalk& walk) {
        walk.member(100, 11, "S", 500);
        walk.member(11, 12);
        walk.member(12, 0);
        walk.bought(100, Closing, 100);
    }) << 500.0 << 1000.0 << 50.0 << QStringList{} << QStringList{};
    QTest::newRow("buyer reaching its minimum with the day's orders") << three << Setup([](InMemoryWalk& walk) {
        walk.member(100, 11, "S", 150);
        walk.member(11, 0);
        walk.bought(100, Closing, 150);
    }) << 150.0 << 1000.0 << 50.0 << QStringList{paid(11, "500", "25", "5", 1)}
                                                                      << QStringList{};
    QTest::newRow("inactive buyer still pays the upline") << three << Setup([](InMemoryWalk& walk) {
        walk.member(100, 11, "N");
        walk.member(11, 0);
    }) << 0.0 << 1000.0 << 50.0 << QStringList{paid(11, "500", "25", "5", 1)}
                                                          << QStringList{};
    // A zero rate and a zero base differ: here the base is 500 and two records of 0 are written,
    // while the next row has a base of 0 and gets none.
    QTest::newRow("level percentual 0 still writes a record")
        << QVector<LevelRow>{level(1, 0), level(2, 0)} << chain({11, 12}) << 0.0 << 1000.0 << 50.0
        << QStringList{paid(11, "500", "0", "0", 1), paid(12, "500", "0", "0", 2)} << QStringList{};
    QTest::newRow("perccomissao 0 writes nothing")
        << three << chain({11}) << 0.0 << 1000.0 << 0.0 << QStringList{} << QStringList{};

    // Keep the order of these operations: regrouping them can change the last bit of a double and
    // so the text compared. The base is about 333.296667, and 7 % of it about 23.33076669.
    const double base = 33.33 * 999.99 / 100;
    QTest::newRow("amounts written as computed, not rounded")
        << QVector<LevelRow>{level(1, 7)} << chain({11}) << 0.0 << 999.99 << 33.33
        << QStringList{paid(11, amountText(base), amountText(base * 7 / 100), "7", 1)} << QStringList{};

    const QVector<LevelRow> two{level(1, 5), level(2, 3)};
    // The blocked member loses its level as an inactive one does: 12 still gets the 3 % row. The
    // closed record shows up in kept, and no write for 11 appears.
    QTest::newRow("closed record of the same company blocks the member") << two << Setup([](InMemoryWalk& walk) {
        chain({11, 12})(walk);
        walk.source.addClosedRecord(1, 1, 11, 900);
    }) << 0.0 << 1000.0 << 50.0 << QStringList{paid(12, "500", "15", "3", 2)}
                                                                         << QStringList{"1|11|PEDIDO"};
    // The two closed records differ from the one in the row before in one key each, the first
    // argument or the second, so neither matches the record about to be written.
    QTest::newRow("closed record of another company or order does not block") << two << Setup([](InMemoryWalk& walk) {
        chain({11, 12})(walk);
        walk.source.addClosedRecord(2, 1, 11, 900);
        walk.source.addClosedRecord(1, 2, 11, 901);
    }) << 0.0 << 1000.0 << 50.0 << QStringList{paid(11, "500", "25", "5", 1), paid(12, "500", "15", "3", 2)}
                                                                              << QStringList{};
    // The server keeps one record per key: the later write replaces the earlier one.
    QTest::newRow("sponsor loop: a member met twice is written twice, the later level last")
        << three << Setup([](InMemoryWalk& walk) {
               // Sponsors 11 and 12 point at each other, so no sponsor 0 ends this walk; the three
               // level rows do.
               walk.member(100, 11);
               walk.member(11, 12);
               walk.member(12, 11);
           })
        << 0.0 << 1000.0 << 50.0
        << QStringList{paid(11, "500", "25", "5", 1), paid(12, "500", "15", "3", 2), paid(11, "500", "5", "1", 3)}
        << QStringList{};
}

void TestLevelCommissionsInMemory::paysUpTheChain() {
    QFETCH(QVector<LevelRow>, levels);
    QFETCH(Setup, setup);
    QFETCH(double, buyerMinimum);
    QFETCH(double, valorLiquido);
    QFETCH(double, perc);
    QFETCH(QStringList, expected);
    QFETCH(QStringList, kept);

    InMemoryWalk walk;
    walk.source.setLevels(levels);
    setup(walk);
    walk.levels().LancaComissaoNiveis(1, 100, buyerMinimum, valorLiquido, Closing, Closing, Closing, perc,
                                      QStringLiteral("PEDIDO"), QStringLiteral("S"));
    QCOMPARE(walk.writes, expected);
    QCOMPARE(walk.closedKept, kept);
}

// No setLevels call is made, so the level table is empty although buyer and sponsor exist. The
// check on writes after the throw shows that the exception came before the first record, not
// halfway.
void TestLevelCommissionsInMemory::emptyLevelTableStopsBeforeAnyRecord() {
    InMemoryWalk walk;
    chain({11})(walk);
    QVERIFY_THROWS_EXCEPTION(LevelTableEmpty,
                             walk.levels().LancaComissaoNiveis(1, 100, 0, 1000, Closing, Closing, Closing, 50,
                                                               QStringLiteral("PEDIDO"), QStringLiteral("S")));
    QVERIFY(walk.writes.isEmpty());
}

// The observer hears every member the walk looks at, paid or not, and why the walk ended.
void TestLevelCommissionsInMemory::decisionsAreToldStepByStep() {
    InMemoryWalk walk;
    walk.source.setLevels({level(1, 5), level(2, 3), level(3, 1)});
    walk.member(100, 11);
    walk.member(11, 12, "N");
    walk.member(12, 0);
    walk.levels().LancaComissaoNiveis(1, 100, 0, 1000, Closing, Closing, Closing, 50, QStringLiteral("PEDIDO"),
                                      QStringLiteral("S"));
    QCOMPARE(walk.writes, QStringList{paid(12, "500", "15", "3", 2)});
    // Row 1 shows member 11 turned down with decision 2 for its flag 'N', row 2 shows 12 paid with
    // decision 0 (3 % of 500 = 15), and row 3 reaches member 0, the sponsor of 12, with decision
    // 1, which is also the number the walk ends with.
    const QStringList told{
        "order 1 level base 500",
        "order 1 buyer 100 bought 0 of 0 yes read no",
        "order 1 level row 1 nivel 1 perc 5 by value no member 11 ativo 'N' bought 0 of 0 yes decision 2 commission 0",
        "order 1 level row 2 nivel 2 perc 3 by value no member 12 ativo 'S' bought 0 of 0 yes decision 0 commission 15",
        "order 1 level row 3 nivel 3 perc 1 by value no member 0 ativo 'N' bought 0 of 0 no decision 1 commission 0",
        "order 1 level walk ended 1"};
    QCOMPARE(walk.events.lines, told);
}

QTEST_GUILESS_MAIN(TestLevelCommissionsInMemory)
#include "tst_levelcommissionsinmemory.moc"
