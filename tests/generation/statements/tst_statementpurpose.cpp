// What a run's statement is for, in the operator's words, from the statement's own text: every
// statement the run may give up waiting for, as its builder writes it.
#include "rules/BaseDate.h"
#include "rules/CommissionKinds.h"
#include "rules/OpenRecordKey.h"
#include "statements/BatchStatements.h"
#include "statements/CommissionStatements.h"
#include "statements/OpenRecordStatements.h"
#include "statements/OrderStatement.h"
#include "statements/StatementPurpose.h"

#include <QtTest>

// Checks the phrase statementPurpose() gives for a piece of SQL, working on text alone, with no
// database. Qt Test calls purpose_data() first to fill the table, then purpose() once for each
// row. The rows take their SQL from the statement builders, apart from a few literals, so a
// builder whose text drifts away from what statementPurpose() recognises fails here.
class TestStatementPurpose : public QObject {
    Q_OBJECT

private slots:
    void purpose_data();
    void purpose();
};

void TestStatementPurpose::purpose_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("words");

    const QDate first(2026, 12, 1);
    const QDate last(2026, 12, 31);
    const QString selection = QStringLiteral("a seleção dos pedidos do período");
    const QString batch = QStringLiteral("uma leitura do lote de pedidos");
    const QString step = QStringLiteral("uma leitura dos dados de um pedido");
    const QString write = QStringLiteral("uma gravação de comissões");
    const OpenRecordKey key = OpenRecordKey::ofCompany(1, 1003, 10, LevelCommissionKind);
    // A member's replace as the writer sends it: its transaction, lock read, removal, insert.
    const QString replace = QStringList{repeatableReadTransaction(),
                                        QStringLiteral("BEGIN WORK"),
                                        closedRecordLock(key),
                                        openRecordsRemovalUnlessClosed(key),
                                        QStringLiteral("insert into comissao_clie(usuario) values(1)"),
                                        QStringLiteral("COMMIT")}
                                .join(u';');

    // clang-format off
    QTest::newRow("the period's orders, current month") << orderStatement(BaseDate(), 0) << selection;
    // A start date and a type other than 0 change the statement's text but must not change its
    // phrase.
    QTest::newRow("the period's orders, since a date, of a type")
        << orderStatement(BaseDate::fromDate(first), 7) << selection;
    // The level table's statement opens this text, yet the answer must be the batch's phrase.
    // Alone, in the step-by-step row below, the same statement is a read of one order's data, so
    // how the text begins cannot decide the phrase.
    QTest::newRow("a batch's facts together")
        << levelTableStatement() + ';' + chainMembersStatement({15, 10}, 32) + ';' +
               closedRecordsOfOrdersStatement({1003}, LevelCommissionKind) + ';' + closedBonusesOfOrdersStatement({1003})
        << batch;
    QTest::newRow("a batch's chains read on") << chainMembersStatement({3}, 32) << batch;
    QTest::newRow("a batch's purchases")
        << purchasesStatement({{first, last, {10, 15}}, {first, first, {3}}}) << batch;
    // The text opens with transaction settings and holds a lock read before it changes anything;
    // it must still count as a write.
    QTest::newRow("a member's replace") << replace << write;
    QTest::newRow("a batch's replaces together") << replace + ';' + replace << write;
    QTest::newRow("a bonus's removal") << openBonusRemoval(1003, 10) << write;
    QTest::newRow("the level table, step by step") << levelTableStatement() << step;
    QTest::newRow("the buyer") << buyerStatement(15, first, last) << step;
    QTest::newRow("a sponsor") << sponsorStatement(10, first, last) << step;
    QTest::newRow("a bonus's member") << bonusMemberStatement(10) << step;
    // A closed-record check sent alone is a read, unlike the closed-record lock inside a member's
    // replace, which belongs to a write.
    QTest::newRow("a closed record") << closedRecordCheck(1, 1003, 10, LevelCommissionKind) << step;
    QTest::newRow("a closed bonus") << closedBonusCheck(1003, 10) << step;
    QTest::newRow("the orders' open records") << openRecordsOfOrders({1003, 1007})
        << "uma leitura dos registros abertos dos pedidos";
    // SQL that matches no known statement gets the general phrase, and so does the null string of
    // the next row.
    QTest::newRow("anything else") << "select @@session.tx_isolation" << "um comando SQL da geração";
    QTest::newRow("nothing known") << QString() << "um comando SQL da geração";
    // clang-format on
}

// Compares the whole phrase, so a changed accent or letter case fails too.
void TestStatementPurpose::purpose() {
    QFETCH(QString, sql);
    QFETCH(QString, words);
    QCOMPARE(statementPurpose(sql), words);
}

QTEST_GUILESS_MAIN(TestStatementPurpose)
#include "tst_statementpurpose.moc"
