// The one list of a record's columns against the inserts: each names every column once and
// binds each to its own parameter, whatever their order.
#include "statements/CommissionColumns.h"
#include "statements/CommissionStatements.h"
#include "statements/OpenRecordStatements.h"

#include <QRegularExpression>
#include <QtTest>

namespace {
// Splits on every comma, so an item must not hold one itself. Trimming makes "a, b" and "a,b" give
// the same two items, and an empty text gives one empty item, not none.
QStringList listed(const QString& text) {
    QStringList items = text.split(u',');
    for (QString& item : items)
        item = item.trimmed();
    return items;
}
} // namespace

class TestCommissionColumns : public QObject {
    Q_OBJECT

private slots:
    void eachNameAndParameterOnce();
    void insertMatchesTheList_data();
    void insertMatchesTheList();
};

void TestCommissionColumns::eachNameAndParameterOnce() {
    QSet<QString> names;
    QSet<QString> parameters;
    for (const CommissionColumn& column : commissionColumns()) {
        names.insert(column.name);
        parameters.insert(column.parameter);
        // Compares addresses: the lookup must return the list's own element, and the list must
        // stay in the same storage between calls.
        QCOMPARE(commissionColumn(column.name), &column);
    }
    // A set drops repeats, so equal sizes mean that no name occurs twice.
    QCOMPARE(names.size(), commissionColumns().size());
    QCOMPARE(parameters.size(), commissionColumns().size());
    QCOMPARE(commissionColumn(QStringLiteral("codigo")), nullptr);
}

void TestCommissionColumns::insertMatchesTheList_data() {
    QTest::addColumn<QString>("insert");
    QTest::newRow("level commission") << levelInsertStatement();
    QTest::newRow("graduation bonus") << bonusInsertStatement();
}

void TestCommissionColumns::insertMatchesTheList() {
    QFETCH(QString, insert);

    // Both inserts are of VALUES (the ERP's BEFORE INSERT triggers fill the columns they leave
    // out), the last value carrying the guard that refuses the insert while its key has a
    // closed record.
    const QString guard = QStringLiteral(" + ") + closedRecordGuard();
    QVERIFY2(insert.endsWith(guard + QLatin1Char(')')), qPrintable(insert));
    const QRegularExpression shape(QStringLiteral(R"(^insert into comissao_clie\(([^)]*)\) values\(([^)]*)\)$)"));
    const QRegularExpressionMatch match = shape.match(insert.chopped(guard.size() + 1) + QLatin1Char(')'));
    QVERIFY2(match.hasMatch(), qPrintable(insert));
    const QStringList names = listed(match.captured(1));
    const QStringList values = listed(match.captured(2));
    QCOMPARE(names.size(), commissionColumns().size());
    QCOMPARE(values.size(), names.size());
    QSet<QString> seen;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const CommissionColumn* column = commissionColumn(names.at(i));
        QVERIFY2(column, qPrintable(names.at(i)));
        QVERIFY2(!seen.contains(column->name), qPrintable(names.at(i)));
        seen.insert(column->name);
        QCOMPARE(values.at(i), QLatin1Char(':') + column->parameter);
    }
}

QTEST_GUILESS_MAIN(TestCommissionColumns)
#include "tst_commissioncolumns.moc"
