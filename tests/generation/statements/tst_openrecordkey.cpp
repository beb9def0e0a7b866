// The key of a member's open records: the removal texts are the ERP's own to the byte, the
// preview counts exactly what the removal takes, and a read-back open record is tallied as
// replaced exactly when a previewed key's removal would take it.
#include "rules/OpenRecordKey.h"
#include "statements/CommissionStatements.h"
#include "statements/OpenRecordStatements.h"

#include <QtTest>

class TestOpenRecordKey : public QObject {
    Q_OBJECT

private slots:
    void removalAndCountStatements_data();
    void removalAndCountStatements();
    void previewedKeyCoversReadRecord_data();
    void previewedKeyCoversReadRecord();
};

// Each row pairs a removal with the count for the same key. Where the removal comes from a helper,
// the count is still built from an explicit key, so the row also shows which key the helper stands
// for.
void TestOpenRecordKey::removalAndCountStatements_data() {
    QTest::addColumn<QString>("removal");
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("expected"); // the removal as the ERP's other programs send it

    // clang-format off
    QTest::newRow("level, one company")
        << openRecordsRemoval(OpenRecordKey::ofCompany(3, 1001, 12, "PEDIDO")) << openRecordsCount(OpenRecordKey::ofCompany(3, 1001, 12, "PEDIDO"))
        << "delete from comissao_clie  where empresa = 3 and movimento = 1001 and cliente = 12 and tipo = \"PEDIDO\" and status = \"A\" ";
    QTest::newRow("level, through openRecordRemoval")
        << openRecordRemoval(1, 7, 99, "PEDIDO") << openRecordsCount(OpenRecordKey::ofCompany(1, 7, 99, "PEDIDO"))
        << "delete from comissao_clie  where empresa = 1 and movimento = 7 and cliente = 99 and tipo = \"PEDIDO\" and status = \"A\" ";
    // Without a company the condition on empresa disappears, and cliente moves to the end, after
    // the status and two spaces.
    QTest::newRow("bonus, any company")
        << openRecordsRemoval(OpenRecordKey::anyCompany(1001, 12, "BONIFICACAO")) << openRecordsCount(OpenRecordKey::anyCompany(1001, 12, "BONIFICACAO"))
        << "delete from comissao_clie  where movimento = 1001 and tipo = \"BONIFICACAO\" and status = \"A\"  and cliente = 12";
    // The helper takes only order and member, here 5 and 6; the kind is fixed to BONIFICACAO.
    QTest::newRow("bonus, through openBonusRemoval")
        << openBonusRemoval(5, 6) << openRecordsCount(OpenRecordKey::anyCompany(5, 6, "BONIFICACAO"))
        << "delete from comissao_clie  where movimento = 5 and tipo = \"BONIFICACAO\" and status = \"A\"  and cliente = 6";
    // clang-format on
}

void TestOpenRecordKey::removalAndCountStatements() {
    QFETCH(QString, removal);
    QFETCH(QString, count);
    QFETCH(QString, expected);

    QCOMPARE(removal, expected);
    // The count is derived from the expected removal: its first 12 characters, "delete from ",
    // give way to "select count(*) from ". Everything after them must be identical, odd spacing
    // included, so a condition changed in one statement alone fails here.
    const QString verb = QStringLiteral("delete from ");
    QCOMPARE(count, QStringLiteral("select count(*) from ") + expected.mid(verb.size()));
}

void TestOpenRecordKey::previewedKeyCoversReadRecord_data() {
    QTest::addColumn<bool>("bonusKey"); // the previewed key: a bonus (any company) or a level record's
    QTest::addColumn<qint64>("empresa");
    QTest::addColumn<qint64>("movimento");
    QTest::addColumn<qint64>("cliente");
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<bool>("covered");

    // The previewed keys are company 1, order 1001, member 12.
    // clang-format off
    QTest::newRow("level: same company")          << false << qint64(1) << qint64(1001) << qint64(12) << "PEDIDO" << true;
    // A level key names its company, so a record of company 2 is outside a key of company 1.
    QTest::newRow("level: other company")         << false << qint64(2) << qint64(1001) << qint64(12) << "PEDIDO" << false;
    QTest::newRow("level: other order")           << false << qint64(1) << qint64(1002) << qint64(12) << "PEDIDO" << false;
    QTest::newRow("level: other member")          << false << qint64(1) << qint64(1001) << qint64(13) << "PEDIDO" << false;
    QTest::newRow("level: a bonus of the member") << false << qint64(1) << qint64(1001) << qint64(12) << "BONIFICACAO" << false;
    QTest::newRow("bonus: same company")          << true << qint64(1) << qint64(1001) << qint64(12) << "BONIFICACAO" << true;
    // The bonus key carries no company, so a record of company 7 is covered just as one of company
    // 1 is.
    QTest::newRow("bonus: other company")         << true << qint64(7) << qint64(1001) << qint64(12) << "BONIFICACAO" << true;
    QTest::newRow("bonus: other member")          << true << qint64(7) << qint64(1001) << qint64(11) << "BONIFICACAO" << false;
    // Order and member both match here; the kind alone keeps the level record out of the bonus
    // key.
    QTest::newRow("bonus: a level record")        << true << qint64(1) << qint64(1001) << qint64(12) << "PEDIDO" << false;
    // clang-format on
}

void TestOpenRecordKey::previewedKeyCoversReadRecord() {
    QFETCH(bool, bonusKey);
    QFETCH(qint64, empresa);
    QFETCH(qint64, movimento);
    QFETCH(qint64, cliente);
    QFETCH(QString, tipo);
    QFETCH(bool, covered);

    const OpenRecordKey previewed = bonusKey ? OpenRecordKey::anyCompany(1001, 12, QStringLiteral("BONIFICACAO"))
                                             : OpenRecordKey::ofCompany(1, 1001, 12, QStringLiteral("PEDIDO"));
    // Just company, order, member and kind are filled in. The other fields, status among them,
    // stay as constructed, so these rows say nothing about their effect.
    CommissionRecord readBack;
    readBack.empresa = empresa;
    readBack.movimento = movimento;
    readBack.cliente = cliente;
    readBack.tipo = tipo;
    bool found = false;
    // One record can fall under more than one key, so a single match is enough. For the bonus of
    // company 7, the keys must include one whose tally equals that of the key for any company,
    // order 1001 and member 12.
    for (const OpenRecordKey& key : OpenRecordKey::covering(readBack))
        found = found || key.tally() == previewed.tally();
    QCOMPARE(found, covered);
}

QTEST_GUILESS_MAIN(TestOpenRecordKey)
#include "tst_openrecordkey.moc"
