// A batch's writes sent together: whole orders' statements per multi-statement up to the byte
// limit, each statement's own result read back, and nothing run after the statement that failed.
#include "ErpRows.h"
#include "ErpTestDatabase.h"
#include "FakeRunWindow.h"
#include "database/DatabaseSession.h"
#include "database/SqlText.h"
#include "run/StatementRunner.h"
#include "run/writers/BatchedWriteSender.h"
#include "run/writers/DatabaseRecordWriter.h"
#include "run/writers/PreviewRecordWriter.h"
#include "statements/CommissionStatements.h"

#include <QtTest>

namespace {

CommissionRecord levelRecord(qint64 cliente) {
    CommissionRecord record;
    record.empresa = 1;
    record.usuario = 37;
    record.data = QDate(2024, 3, 20);
    record.dataMovimento = QDate(2024, 3, 15);
    record.movimento = 1;
    record.tipo = QStringLiteral("PEDIDO");
    record.cliente = cliente;
    record.valor = 500;
    record.comissao = 25.5;
    record.percentual = 5.1;
    record.nivel = 1;
    return record;
}

OpenRecordRemoval removalOf(const CommissionRecord& record) {
    return {OpenRecordKey::ofCompany(record.empresa, record.movimento, record.cliente, record.tipo),
            OpenRecordRemoval::OnFailure::ShowAndSkipMember};
}

// Two open records of member 12 for the order, one of member 13 of another company.
ErpRows::Record earlier(const QString& empresa, int cliente) {
    return {.usuario = 9,
            .empresa = empresa,
            .data = QStringLiteral("'2024-03-01'"),
            .dataMovimento = QStringLiteral("'2024-03-01'"),
            .cliente = cliente,
            .comissao = QStringLiteral("1"),
            .percentual = QStringLiteral("1")};
}
const QString Earlier = ErpRows::record(earlier(QStringLiteral("1"), 12)) +
                        ErpRows::record(earlier(QStringLiteral("1"), 12)) +
                        ErpRows::record(earlier(QStringLiteral("2"), 13));

// Member 12's new record cannot be inserted.
const QString FailingInsert =
    QStringLiteral("create trigger recusa before insert on comissao_clie for each row begin if new.cliente = 12 "
                   "then signal sqlstate '45000' set message_text = 'recusado para 12'; end if; end;\n");

} // namespace

class TestBatchedWriteSender : public QObject {
    Q_OBJECT

private slots:
    void replacedCountsAndFailedWrite_data();
    void replacedCountsAndFailedWrite();
    void previewCounts();
};

void TestBatchedWriteSender::replacedCountsAndFailedWrite_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("byteLimit");
    QTest::addColumn<QList<int>>("replaced"); // per write; -2: not sent
    QTest::addColumn<int>("failedWrite");
    QTest::addColumn<QStringList>("members"); // open records left, by member, after a rollback
    const QStringList all{"1:11", "1:12", "1:13", "2:13"};
    QTest::newRow("one multi-statement") << Earlier << 1 << QList<int>{0, 2, 0} << -1 << all;
    QTest::newRow("one write per multi-statement") << Earlier << 0 << QList<int>{0, 2, 0} << -1 << all;
    // The server stops at the failing insert: member 11 is committed, 12's removal is rolled
    // back with its transaction, 13 never runs.
    QTest::newRow("insert fails, one multi-statement")
        << Earlier + FailingInsert << 1 << QList<int>{0, -1, -2} << 1 << QStringList{"1:11", "1:12", "1:12", "2:13"};
    QTest::newRow("insert fails, one write per multi-statement")
        << Earlier + FailingInsert << 0 << QList<int>{0, -1, -2} << 1 << QStringList{"1:11", "1:12", "1:12", "2:13"};
}

void TestBatchedWriteSender::replacedCountsAndFailedWrite() {
    QFETCH(QString, script);
    QFETCH(int, byteLimit);
    QFETCH(QList<int>, replaced);
    QFETCH(int, failedWrite);
    QFETCH(QStringList, members);

    ErpTestDatabase db;
    QVERIFY2(db.isReady(), qPrintable(db.error()));
    QVERIFY2(db.run(script), qPrintable(db.error()));
    FakeRunWindow window(db.connection());
    DatabaseSession session;
    StatementRunner statements(session, window);
    session.prepare(db.connection());
    QVERIFY2(session.open(), qPrintable(session.connectionFailure()));

    // Each member's write an order of its own, one transaction each.
    DatabaseRecordWriter writer(statements);
    QList<BatchedStatements> writes;
    for (const qint64 cliente : {11, 12, 13}) {
        const CommissionRecord record = levelRecord(cliente);
        writes << writer.batchedOrder({writer.batchedWrite(removalOf(record), record, 1)}).sent;
    }
    // 0: each order alone; 1: all of them together.
    const qsizetype limit = byteLimit == 0 ? 1 : 1024 * 1024;
    const QVector<BatchedWriteResult> results = sendBatchedStatements(session, writes, limit);
    QCOMPARE(results.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const BatchedWriteResult& result = results[i];
        if (replaced[i] == -2) {
            QVERIFY2(!result.sent, qPrintable(QString::number(i)));
            continue;
        }
        QVERIFY(result.sent);
        if (i == failedWrite) {
            // The isolation level, BEGIN WORK, the order's lock read, the removal, the insert
            QCOMPARE(result.failedStatement, 4);
            QCOMPARE(result.failure.databaseText(), QStringLiteral("recusado para 12"));
            QCOMPARE(result.statements.size(), 4);
            continue;
        }
        QCOMPARE(result.failedStatement, -1);
        QCOMPARE(result.statements.size(), 6);
        QCOMPARE(result.statements[3].affected, replaced[i]);
        QCOMPARE(result.statements[4].affected, 1); // the insert
    }
    if (failedWrite >= 0)
        QVERIFY(session.connection().rollback());
    QCOMPARE(db.rows("select concat(empresa, ':', cliente) from comissao_clie where status = 'A' order by empresa, "
                     "cliente"),
             members);
}

// A preview's writes are counts: each result is the count of what its removal would take.
void TestBatchedWriteSender::previewCounts() {
    ErpTestDatabase db;
    QVERIFY2(db.isReady(), qPrintable(db.error()));
    QVERIFY2(db.run(Earlier), qPrintable(db.error()));
    FakeRunWindow window(db.connection());
    DatabaseSession session;
    StatementRunner statements(session, window);
    session.prepare(db.connection());
    QVERIFY2(session.open(), qPrintable(session.connectionFailure()));

    PreviewRecordWriter writer(statements);
    QList<BatchedStatements> writes;
    for (const qint64 cliente : {11, 12, 13}) {
        const CommissionRecord record = levelRecord(cliente);
        writes << writer.batchedOrder({writer.batchedWrite(removalOf(record), record, 1)}).sent;
    }
    const QVector<BatchedWriteResult> results = sendBatchedStatements(session, writes, 1024 * 1024);
    QList<int> counts;
    for (const BatchedWriteResult& result : results) {
        QCOMPARE(result.failedStatement, -1);
        QCOMPARE(result.statements.size(), 1);
        counts << result.statements.first().first.toInt();
    }
    QCOMPARE(counts, (QList<int>{0, 2, 0}));
    QCOMPARE(db.rows("select count(*) from comissao_clie"), QStringList{"3"});
}

QTEST_GUILESS_MAIN(TestBatchedWriteSender)
#include "tst_batchedwritesender.moc"
