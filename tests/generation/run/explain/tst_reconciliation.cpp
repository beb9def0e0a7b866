// The reconciliation's removal in the process, against the real server on the demo network:
// the ERP closing a listed record after the listing and before its key's transaction (the
// record is left and counted apart, and a record no longer due is left when another record of
// its key was closed), with the amounts of what was removed to the cent.
#include "ErpTestDatabase.h"
#include "FakeRunWindow.h"
#include "GerarProcess.h"

#include "run/GenerationRun.h"
#include "run/RunEnding.h"
#include "run/explain/Reconciliation.h"
#include "run/explain/ReconciliationWalk.h"

#include <QSqlQuery>
#include <QtTest>

class TestReconciliation : public QObject {
    Q_OBJECT

private slots:
    void closingDuringRemoval_data();
    void closingDuringRemoval();
};

void TestReconciliation::closingDuringRemoval_data() {
    QTest::addColumn<QString>("closing"); // the ERP's statement once the listing is read
    QTest::addColumn<QString>("kept");    // the records it keeps from the removal
    // clang-format off
    QTest::newRow("a record no longer due closed meanwhile")
        << "update comissao_clie set status = 'F' where movimento = 1004 and tipo = 'BONIFICACAO' and cliente = 19"
        << "movimento = 1004 and tipo = 'BONIFICACAO' and cliente = 19";
    QTest::newRow("a closed record of its key inserted meanwhile")
        << "insert into comissao_clie (empresa, usuario, data, data_movimento, movimento, tipo, cliente, valor, "
           "comissao, percentual, status, previsao, nivel) values (1, 0, curdate(), curdate(), 1004, 'BONIFICACAO', "
           "19, 1, 1, 1, 'F', 'S', 0)"
        << "movimento = 1004 and tipo = 'BONIFICACAO' and cliente = 19";
    QTest::newRow("nothing closed: everything listed goes") << "" << "0";
    // clang-format on
}

void TestReconciliation::closingDuringRemoval() {
    QFETCH(QString, closing);
    QFETCH(QString, kept);
    ErpTestDatabase db;
    QVERIFY2(db.isReady() && db.run(demoData()), qPrintable(db.error()));
    FakeRunWindow window(db.connection());
    {
        GenerationRun run(window);
        RunSummary summary;
        run.setObserver(summary);
        runToEnd(run, QStringLiteral("?"));
        QCOMPARE(summary.outcome, RunSummary::Outcome::Completed);
    }
    QVERIFY(db.run("update pedido set status = 'C' where codigo = 1004;"));
    const QStringList listedCodes = db.rows(QStringLiteral("select codigo from comissao_clie where movimento = 1004 "
                                                           "and status = 'A' order by codigo"));
    QVERIFY(listedCodes.size() > 1);
    const QStringList keptCodes = db.rows(
        QStringLiteral("select codigo from comissao_clie where status = 'A' and (%1) order by codigo").arg(kept));
    QCOMPARE(keptCodes.isEmpty(), closing.isEmpty());
    const QString removedSum = db.rows(QStringLiteral("select sum(comissao) from comissao_clie where movimento = 1004 "
                                                      "and status = 'A' and not (%1)")
                                           .arg(kept))
                                   .value(0);

    GenerationRun run(window);
    run.setPreview(true);
    ReconciliationWalk walk;
    run.setObserver(walk);
    runToEnd(run, QStringLiteral("?"));
    QCOMPARE(walk.outcome, RunSummary::Outcome::Completed);
    Reconciliation reconciliation(run.session());
    reconciliation.list(walk, window.base, 0);
    QCOMPARE(qsizetype(reconciliation.listed().size()), listedCodes.size());
    bool closed = false;
    reconciliation.setBeforeKey([&](const OpenRecordKey&) {
        if (closed || closing.isEmpty())
            return;
        closed = true;
        QSqlQuery query(db.admin());
        QVERIFY2(query.exec(closing), qPrintable(query.lastError().text()));
    });
    const Reconciliation::Removal removal = reconciliation.remove(37);
    QVERIFY(removal.failures.isEmpty());
    QCOMPARE(qsizetype(removal.closedMeanwhile.size()), keptCodes.size());
    QCOMPARE(qsizetype(removal.removed.size()), listedCodes.size() - keptCodes.size());
    double sum = 0;
    for (const ReconciledRecord& record : removal.removed)
        sum += record.record.comissao;
    QCOMPARE(QString::number(sum, 'f', 2), QString::number(removedSum.toDouble(), 'f', 2));
    // Only what was listed and not closed is gone; the record the ERP closed stays closed.
    QCOMPARE(db.rows(QStringLiteral("select codigo from comissao_clie where movimento = 1004 and status = 'A' and "
                                    "codigo in (%1) order by codigo")
                         .arg(listedCodes.join(u','))),
             closing.startsWith(QLatin1String("update")) ? QStringList() : keptCodes);
    QCOMPARE(qsizetype(reconciliation.remaining(removal).size()), keptCodes.size());
}

QTEST_GUILESS_MAIN(TestReconciliation)
#include "tst_reconciliation.moc"
