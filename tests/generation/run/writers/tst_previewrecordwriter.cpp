// The preview against the real server: it leaves comissao_clie as it was, holds no lock
// beyond its running statement, and the records it shows are those the real run then writes,
// record for record, on every scenario, including loops, failing checks, an empty level table
// and a statement that ends the run.
#include "ErpRows.h"
#include "ErpTestDatabase.h"
#include "FakeRunWindow.h"

#include "core/Errors.h"
#include "run/GenerationRun.h"
#include "run/RunSummary.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

namespace {

const QDate Today(2024, 3, 20);

// Levels of 5, 3 and 1 %, graduations of 2, 5 and 8 %, one commission product.
const QString Catalogue =
    ErpRows::commissionProduct() +
    ErpRows::levels({{1, QStringLiteral("5"), 0}, {2, QStringLiteral("3"), 0}, {3, QStringLiteral("1"), 0}}) +
    ErpRows::graduations({{2, QStringLiteral("dois"), QStringLiteral("2")},
                          {5, QStringLiteral("cinco"), QStringLiteral("5")},
                          {8, QStringLiteral("oito"), QStringLiteral("8")}});

QString member(int codigo, int patrocinador, const QString& graduacao = QStringLiteral("NULL")) {
    return ErpRows::member({.codigo = codigo,
                            .razao = QStringLiteral("membro"),
                            .patrocinador = QString::number(patrocinador),
                            .graduacao = graduacao});
}

// Closed orders of one commission item.
using ErpRows::order;

// A record an earlier run left.
QString existing(int movimento, int cliente, const QString& tipo, const QString& status, int empresa = 1) {
    return ErpRows::existing(movimento, cliente, tipo, status, QString::number(empresa));
}

// A record as ErpTestDatabase::commissions() shows a row.
QString rowOf(const CommissionRecord& r) {
    const auto amount = [](double v) { return QString::number(v, 'g', QLocale::FloatingPointShortest); };
    return QStringList{QString::number(r.empresa),
                       QString::number(r.usuario),
                       r.dataMovimento.toString(Qt::ISODate),
                       QString::number(r.movimento),
                       r.tipo,
                       QString::number(r.cliente),
                       amount(r.valor),
                       amount(r.comissao),
                       amount(r.percentual),
                       r.status,
                       r.previsao,
                       QString::number(r.nivel)}
        .join('|');
}

// The rows of `after` that are not in `before`, counted as a multiset.
QStringList newRows(QStringList before, const QStringList& after) {
    QStringList added;
    for (const QString& row : after) {
        if (!before.removeOne(row))
            added << row;
    }
    added.sort();
    return added;
}

QString tableChecksum(ErpTestDatabase& db) {
    return db.rows(QStringLiteral("checksum table comissao_clie extended")).join(';') + QLatin1Char('/') +
           db.rows(QStringLiteral("select count(*) from comissao_clie")).join(';');
}

// One run (or preview) with a summary that keeps every record it leaves.
struct Outcome {
    QStringList records;
    RunSummary::Outcome outcome = RunSummary::Outcome::NotRun;
    QString failure;
    QStringList messages;
    int replaced = 0;
    QMap<QString, RunSummary::KindTotals> leftInPlace;
};

Outcome runOn(ErpTestDatabase& db, bool preview, const std::function<void(FakeRunWindow&)>& during = {}) {
    FakeRunWindow window(db.connection());
    window.setBaseDate(QDate(2024, 3, 1));
    RunSummary summary;
    Outcome outcome;
    summary.onRecordLeft = [&](const CommissionRecord& record) { outcome.records << rowOf(record); };
    GenerationRun run(window);
    run.setClock([] { return Today; });
    run.setObserver(summary);
    run.setPreview(preview);
    if (during)
        window.onProcessEvents = [&] { during(window); };
    try {
        run.ProcessaPedidos();
    } catch (const DatabaseError&) {
    } catch (const SilentAbort&) {
    }
    summary.finish();
    outcome.records.sort();
    outcome.outcome = summary.outcome;
    outcome.failure = summary.failure;
    outcome.messages = window.messages;
    outcome.replaced = summary.openRecordsReplaced;
    outcome.leftInPlace = summary.leftInPlace;
    return outcome;
}

} // namespace

class TestPreviewRecordWriter : public QObject {
    Q_OBJECT

private slots:
    void previewShowsWhatTheRunWrites_data();
    void previewShowsWhatTheRunWrites();
    void reportsOpenRecordsTheRunLeaves();
    void holdsNoLockOnPassedOrders();
};

void TestPreviewRecordWriter::previewShowsWhatTheRunWrites_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("outcome");

    const QString chain = member(100, 11) + member(11, 12, "2") + member(12, 13, "5") + member(13, 0, "8");
    // clang-format off
    QTest::newRow("levels and bonuses of two orders")
        << chain + order(1, 100, "1000") + order(2, 100, "333.33") << int(RunSummary::Outcome::Completed);
    QTest::newRow("earlier open records replaced, closed ones kept, another company's left")
        << chain + order(1, 100, "1000") + existing(1, 11, "PEDIDO", "A") + existing(1, 12, "PEDIDO", "F") +
               existing(1, 13, "BONIFICACAO", "A", 2) + existing(1, 11, "PEDIDO", "A", 2)
        << int(RunSummary::Outcome::Completed);
    QTest::newRow("member reached twice through a loop: one record, the later")
        << member(100, 11) + member(11, 12, "2") + member(12, 11, "5") + order(1, 100, "1000") +
               existing(1, 11, "PEDIDO", "A")
        << int(RunSummary::Outcome::Completed);
    QTest::newRow("failing closed-record check: nothing for those members")
        << member(100, 11) + member(11, 12) + member(12, 0) + order(1, 100, "1000") +
               "alter table comissao_clie change status situacao char(1) null;\n"
        << int(RunSummary::Outcome::Completed);
    QTest::newRow("empty level table")
        << chain + order(1, 100, "1000") + "delete from nivel_comissao;\n" << int(RunSummary::Outcome::LevelTableEmpty);
    // Graduation 8 is read through a function that fails: the second order's walk reaches it.
    QTest::newRow("a failing lookup ends the run after what came before")
        << member(100, 11, "2") + member(11, 0, "5") + member(200, 21) + member(21, 0, "8") + order(1, 100, "1000") +
               order(2, 200, "500") +
               "rename table graduacao_marketing to graduacao_guardada;\n"
               "create function percentual_de(codigo int, percentual double) returns double deterministic begin "
               "if codigo = 8 then signal sqlstate '45000' set message_text = 'graduacao bloqueada'; end if; "
               "return percentual; end;\n"
               "create view graduacao_marketing as select codigo, descricao, percentual_de(codigo, percentual) as "
               "percentual from graduacao_guardada;\n"
        << int(RunSummary::Outcome::StatementFailed);
    // clang-format on
}

// A preview leaves the table as it was; the run right after it on the same data writes
// exactly the records the preview showed, ends the same way and shows the same messages.
void TestPreviewRecordWriter::previewShowsWhatTheRunWrites() {
    QFETCH(QString, script);
    QFETCH(int, outcome);

    ErpTestDatabase db;
    QVERIFY2(db.isReady(), qPrintable(db.error()));
    QVERIFY2(db.run(Catalogue + script), qPrintable(db.error()));
    const QString checksum = tableChecksum(db);
    const QStringList before = db.commissions();

    const Outcome preview = runOn(db, true);
    QCOMPARE(tableChecksum(db), checksum);
    QCOMPARE(db.commissions(), before);

    const Outcome run = runOn(db, false);
    QCOMPARE(int(preview.outcome), outcome);
    QCOMPARE(int(run.outcome), outcome);
    QCOMPARE(preview.records, run.records);
    QCOMPARE(newRows(before, db.commissions()), run.records);
    QCOMPARE(preview.replaced, run.replaced);
    QCOMPARE(preview.failure, run.failure);
    QCOMPARE(preview.messages, run.messages);
    if (outcome == int(RunSummary::Outcome::Completed) && !script.contains("alter table"))
        QVERIFY(!run.records.isEmpty());
}

// Open records of the walked orders that no new record replaces: another company's level
// record, a member no longer paid, a kind the order no longer earns; closed ones never count.
void TestPreviewRecordWriter::reportsOpenRecordsTheRunLeaves() {
    ErpTestDatabase db;
    QVERIFY2(db.isReady(), qPrintable(db.error()));
    QVERIFY2(db.run(Catalogue + member(100, 11) + member(11, 12, "2") + member(12, 0) + order(1, 100, "1000") +
                    existing(1, 11, "PEDIDO", "A") + existing(1, 11, "PEDIDO", "A", 2) +
                    existing(1, 12, "BONIFICACAO", "A") + existing(1, 30, "PEDIDO", "A") +
                    existing(1, 31, "PEDIDO", "F") + existing(9, 11, "PEDIDO", "A")),
             qPrintable(db.error()));

    const Outcome preview = runOn(db, true);
    QCOMPARE(preview.leftInPlace.value("PEDIDO").records, 2);      // company 2's, and member 30's
    QCOMPARE(preview.leftInPlace.value("BONIFICACAO").records, 1); // member 12 earns no bonus
    QCOMPARE(preview.leftInPlace.value("PEDIDO").commission, 19.0);
    QCOMPARE(preview.replaced, 1);

    // The run then leaves exactly those in place.
    runOn(db, false);
    QCOMPARE(db.rows("select count(*) from comissao_clie where movimento = 1 and status = 'A' and data = "
                     "'2024-03-16'"),
             QStringList{"3"});
}

// While a preview walks, another session updates and deletes the open records of the order
// it has just passed, with a lock wait of one second: nothing waits on the preview.
void TestPreviewRecordWriter::holdsNoLockOnPassedOrders() {
    ErpTestDatabase db;
    QVERIFY2(db.isReady(), qPrintable(db.error()));
    QString script = Catalogue + member(100, 11, "2") + member(11, 12, "5") + member(12, 0, "8");
    for (int codigo = 1; codigo <= 6; ++codigo)
        script +=
            order(codigo, 100, "100") + existing(codigo, 11, "PEDIDO", "A") + existing(codigo, 12, "BONIFICACAO", "A");
    QVERIFY2(db.run(script), qPrintable(db.error()));

    QSqlQuery other(db.admin());
    QVERIFY(other.exec("set session innodb_lock_wait_timeout = 1"));
    QStringList failures;
    int changed = 0;
    const Outcome preview = runOn(db, true, [&](FakeRunWindow& window) {
        const int passed = window.eventsLetThrough - 1; // the order walked before this one
        if (passed < 1)
            return;
        if (!other.exec(QStringLiteral("update comissao_clie set comissao = 1 where movimento = %1").arg(passed)))
            failures << other.lastError().text();
        changed += other.numRowsAffected();
        if (!other.exec(
                QStringLiteral("delete from comissao_clie where movimento = %1 and tipo = 'BONIFICACAO'").arg(passed)))
            failures << other.lastError().text();
        changed += other.numRowsAffected();
    });
    QCOMPARE(failures, QStringList());
    QCOMPARE(changed, 5 * 3);
    QCOMPARE(int(preview.outcome), int(RunSummary::Outcome::Completed));
}

QTEST_GUILESS_MAIN(TestPreviewRecordWriter)
#include "tst_previewrecordwriter.moc"
