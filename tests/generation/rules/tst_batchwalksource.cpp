// What a batch's facts answer for a fact they were not given: on the pass that writes, a failure
// naming the fact; on a pass whose work is thrown away, the answer of a missing row with the
// source marked incomplete, so that the walks end as on a missing row and the pass's caller
// can tell. No server: the facts are held in memory (InMemoryWalk).
#include "InMemoryWalk.h"

#include "core/Errors.h"
#include "rules/BatchWalkSource.h"

#include <QtTest>
#include <functional>

using Setup = std::function<void(InMemoryWalk&)>;
using Lookup = std::function<QString(BatchWalkSource&)>;
Q_DECLARE_METATYPE(Setup)
Q_DECLARE_METATYPE(Lookup)

namespace {
const QDate Closing(2024, 3, 15);

LevelRow level(qint64 nivel, double percentual) {
    LevelRow row;
    row.nivel = nivel;
    row.percentual = percentual;
    return row;
}

// Order 1 of buyer 100, sponsored by `patrocinador`: both walks, on a net value of 1000 with 10%
// commissionable, over three levels.
void walkOrder(InMemoryWalk& walk, qint64 patrocinador, double compraMinimaComprador) {
    walk.source.setLevels({level(1, 10), level(2, 5), level(3, 2)});
    walk.levels().LancaComissaoNiveis(1, 100, compraMinimaComprador, 1000, Closing, Closing, Closing, 10,
                                      QStringLiteral("PEDIDO"), QStringLiteral("S"));
    double maximo = 0;
    walk.bonus().LancaBonificacao(1, patrocinador, maximo, 1000);
}

QString purchaseText(const MinimumPurchase& compra) {
    return QStringLiteral("%1/%2").arg(compra.minimum).arg(compra.bought);
}
} // namespace

class TestBatchWalkSource : public QObject {
    Q_OBJECT

private slots:
    void missingFactNoted_data();
    void missingFactNoted();
    void missingFactFails_data();
    void missingFactFails();
    void walkOnNotedFactsEndsAsOnMissingRow_data();
    void walkOnNotedFactsEndsAsOnMissingRow();
    void clearForgetsWhatWasNoted();
};

// Each lookup of a fact the source lacks, with the answer it gives when noting and the failure
// it ends the run with otherwise. The source knows member 7 (sponsored by 8, whom it knows as
// read with no row), closed records of PEDIDO and no purchase.
void addLookups() {
    QTest::addColumn<Lookup>("lookup");
    QTest::addColumn<QString>("noted");
    QTest::addColumn<QString>("failure");

    QTest::newRow("a member not read") << Lookup([](BatchWalkSource& source) {
        const SponsorFacts facts = source.sponsorOf(99, Closing, Closing);
        return QStringLiteral("%1 %2 %3").arg(facts.patrocinador).arg(facts.ativo, purchaseText(facts.compra));
    }) << "0 N 0/0"
                                       << "fato ausente do lote de pedidos: o cliente 99";
    QTest::newRow("a buyer not read") << Lookup([](BatchWalkSource& source) {
        return purchaseText(source.buyerPurchase(99, Closing, Closing));
    }) << "0/0"
                                      << "fato ausente do lote de pedidos: o cliente 99";
    QTest::newRow("a bonus member not read") << Lookup([](BatchWalkSource& source) {
        const BonusMemberFacts facts = source.bonusMember(99);
        return QStringLiteral("%1 %2").arg(facts.graduated).arg(facts.patrocinador);
    }) << "0 0"
                                             << "fato ausente do lote de pedidos: o cliente 99";
    QTest::newRow("a purchase not read")
        << Lookup([](BatchWalkSource& source) { return purchaseText(source.buyerPurchase(7, Closing, Closing)); })
        << "50/0"
        << "fato ausente do lote de pedidos: a compra do cliente 7 de 15/03/2024 a 15/03/2024";
    // The check leaves the member alone: nothing is paid on a check the batch cannot answer.
    QTest::newRow("closed records of another kind") << Lookup([](BatchWalkSource& source) {
        return QString::number(int(source.closedRecord(1, 1, 7, QStringLiteral("BONIFICACAO"))));
    }) << QString::number(int(ClosedRecordCheck::Failed))
                                                    << "fato ausente do lote de pedidos: os registros fechados do "
                                                       "tipo BONIFICACAO";
    // Read as closed: no bonus is paid on a check the batch cannot answer.
    QTest::newRow("closed bonuses not read")
        << Lookup([](BatchWalkSource& source) { return QString::number(source.closedBonus(1, 7)); }) << "1"
        << "fato ausente do lote de pedidos: as bonificações fechadas dos pedidos";
}

void fillSource(BatchWalkSource& source) {
    source.setClosedKind(QStringLiteral("PEDIDO"));
    BatchWalkSource::Member seven;
    seven.exists = true;
    seven.ativo = QStringLiteral("S");
    seven.compraMinima = 50;
    seven.patrocinador = 8;
    source.addMember(7, seven);
    source.addMember(8, {});
}

void TestBatchWalkSource::missingFactNoted_data() {
    addLookups();
}

void TestBatchWalkSource::missingFactNoted() {
    QFETCH(Lookup, lookup);
    QFETCH(QString, noted);

    BatchWalkSource source;
    fillSource(source);
    source.setMissingFact(BatchWalkSource::MissingFact::Noted);
    // Facts it holds leave it whole.
    QCOMPARE(source.sponsorOf(7, Closing, Closing).patrocinador, qint64(0));
    QVERIFY(!source.incomplete());

    QCOMPARE(lookup(source), noted);
    QVERIFY(source.incomplete());
}

void TestBatchWalkSource::missingFactFails_data() {
    addLookups();
}

void TestBatchWalkSource::missingFactFails() {
    QFETCH(Lookup, lookup);
    QFETCH(QString, failure);

    // Failing is what a source does until told to note.
    BatchWalkSource source;
    fillSource(source);
    QString message;
    try {
        lookup(source);
    } catch (const AppError& error) {
        message = error.namedMessage();
    }
    QCOMPARE(message, failure);
    QVERIFY(!source.incomplete());
}

void TestBatchWalkSource::walkOnNotedFactsEndsAsOnMissingRow_data() {
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<qint64>("unknown");
    QTest::addColumn<qint64>("patrocinador");
    QTest::addColumn<double>("compraMinimaComprador");
    QTest::addColumn<int>("writes");

    // 300 is paid its level and its bonus; the chain above it ends at 200.
    QTest::newRow("above the buyer's sponsor") << Setup([](InMemoryWalk& walk) {
        walk.member(100, 300);
        walk.graduated(300, 200, 5);
    }) << qint64(200) << qint64(300) << 0.0 << 2;
    QTest::newRow("the buyer's sponsor") << Setup([](InMemoryWalk& walk) { walk.member(100, 300); }) << qint64(300)
                                         << qint64(300) << 0.0 << 0;
    // The buyer's minimum asks for its purchase too.
    QTest::newRow("the buyer") << Setup([](InMemoryWalk&) {}) << qint64(100) << qint64(0) << 20.0 << 0;
}

// The same walks with the fact given as a row that does not exist: the same decisions and the
// same records, so that a pass on noted facts ends wherever a walk over a missing row ends.
void TestBatchWalkSource::walkOnNotedFactsEndsAsOnMissingRow() {
    QFETCH(Setup, setup);
    QFETCH(qint64, unknown);
    QFETCH(qint64, patrocinador);
    QFETCH(double, compraMinimaComprador);
    QFETCH(int, writes);

    InMemoryWalk noted;
    setup(noted);
    noted.source.setMissingFact(BatchWalkSource::MissingFact::Noted);
    walkOrder(noted, patrocinador, compraMinimaComprador);

    InMemoryWalk missing;
    setup(missing);
    missing.missing(unknown);
    walkOrder(missing, patrocinador, compraMinimaComprador);

    QVERIFY(noted.source.incomplete());
    QVERIFY(!missing.source.incomplete());
    QCOMPARE(noted.events.lines, missing.events.lines);
    QCOMPARE(noted.writes, missing.writes);
    QCOMPARE(noted.writes.size(), writes);
}

void TestBatchWalkSource::clearForgetsWhatWasNoted() {
    BatchWalkSource source;
    source.setMissingFact(BatchWalkSource::MissingFact::Noted);
    source.markIncomplete();
    source.clear();
    QVERIFY(!source.incomplete());
    QVERIFY_THROWS_EXCEPTION(AppError, source.bonusMember(99));
}

QTEST_GUILESS_MAIN(TestBatchWalkSource)
#include "tst_batchwalksource.moc"
