// The value a numeric column stores for an amount, against the real server: the amounts the
// walks produce, written by the program's own statement text (NamedStatement), must come back
// from DECIMAL, integer, FLOAT and DOUBLE columns exactly as NumberColumn::stored() says, to
// the last digit; and the column types read from information_schema.
#include "ErpTestDatabase.h"

#include "database/NumberColumn.h"
#include "database/SqlText.h"

#include <QRandomGenerator>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

#include <cmath>

namespace {

// The columns of the test table, each as its type is declared.
struct TestColumn {
    QString name;
    QString declaration;
};

// A FLOAT shows six digits of the float it holds: the float itself is read as a double, and
// stored() must name that float (by its shortest digits, as a double).
bool plainFloat(const NumberColumn& column) {
    return column.type() == NumberColumn::Type::Float && column.scale() < 0;
}

bool sameValue(const NumberColumn& column, double server, double expected) {
    if (!plainFloat(column))
        return server == expected;
    return float(server) == float(expected);
}

const QList<TestColumn> Columns = {
    {QStringLiteral("d152"), QStringLiteral("DECIMAL(15,2)")},
    {QStringLiteral("d74"), QStringLiteral("DECIMAL(7,4)")},
    {QStringLiteral("d152u"), QStringLiteral("DECIMAL(15,2) UNSIGNED")},
    {QStringLiteral("n103"), QStringLiteral("NUMERIC(10,3)")},
    {QStringLiteral("f"), QStringLiteral("FLOAT")},
    {QStringLiteral("dbl"), QStringLiteral("DOUBLE")},
    {QStringLiteral("i"), QStringLiteral("INT")},
    {QStringLiteral("si"), QStringLiteral("SMALLINT")},
    {QStringLiteral("f74"), QStringLiteral("FLOAT(7,4)")},
    {QStringLiteral("dbl152"), QStringLiteral("DOUBLE(15,2)")},
};

// The amounts the walks produce: a 2-decimal base times a 4-decimal percentage over 100 (a
// level commission, unrounded), the base itself (percentage of a net value), and the same
// negative; a fixed seed, so that a failure is met again.
QList<double> walkAmounts(int count) {
    QRandomGenerator random(20270102);
    QList<double> amounts;
    for (int i = 0; i < count; ++i) {
        const double base = double(random.bounded(1, 10000000)) / 100;
        const double percent = double(random.bounded(1, 1000000)) / 10000;
        const double amount = i % 3 == 2 ? percent * base / 100 : base * percent / 100;
        amounts << (i % 10 == 9 ? -amount : amount);
    }
    return amounts;
}

// Cases chosen for the edges: halves at 2, 3 and 4 decimals (exact in decimal, below or
// above it in binary), the shortest text with an exponent (a DOUBLE literal to the server),
// tiny, large and out-of-range amounts.
const QList<double> EdgeAmounts = {
    12.2425,
    244.85000000000002,
    244.85,
    0.005,
    -0.005,
    0.015,
    2.675,
    1.005,
    -2.675,
    0.125,
    -0.125,
    12.24255,
    0.00005,
    -0.00005,
    0.00015,
    0.000049,
    1.5e-05,
    1e-07,
    4.5e-05,
    0.0001,
    -0.0001,
    0.1 + 0.2,
    1e+05,
    2e+05,
    -3e+05,
    1.5e+06,
    2.5,
    3.5,
    -2.5,
    0.5,
    1e+15,
    123456789.125,
    9999999999999.99,
    9999999999999.995,
    999.99994,
    999.99995,
    99999.5,
    32767.5,
    32766.5,
    2147483647.5,
    1e+20,
    5e-324,
    0,
    1234567.891,
    3.4028234663852886e+38,
    1e+39,
    999999.9,
    7.0000000000000001e-03,
    0.045,
    1.345,
    8.325,
};

} // namespace

class TestNumberColumn : public QObject {
    Q_OBJECT

private slots:
    void fromSchema_data();
    void fromSchema();
    void storedByTheServer_data();
    void storedByTheServer();
};

void TestNumberColumn::fromSchema_data() {
    QTest::addColumn<QString>("dataType");
    QTest::addColumn<QString>("columnType");
    QTest::addColumn<QVariant>("precision");
    QTest::addColumn<QVariant>("scale");
    QTest::addColumn<QString>("description");
    QTest::addColumn<double>("computed");
    QTest::addColumn<double>("stored");

    QTest::newRow("decimal(15,2): 12.2425 at cents")
        << "decimal"
        << "decimal(15,2)" << QVariant(15) << QVariant(2) << "DECIMAL(15,2)" << 12.2425 << 12.24;
    QTest::newRow("numeric is a decimal")
        << "NUMERIC"
        << "numeric(10,3)" << QVariant(10) << QVariant(3) << "DECIMAL(10,3)" << 1.0005 << 1.001;
    QTest::newRow("double: as computed") << "double"
                                         << "double" << QVariant(22) << QVariant() << "DOUBLE" << 244.85000000000002
                                         << 244.85000000000002;
    QTest::newRow("float: the float's digits") << "float"
                                               << "float" << QVariant(12) << QVariant() << "FLOAT" << 0.1 + 0.2 << 0.3;
    QTest::newRow("float(7,4)") << "float"
                                << "float(7,4)" << QVariant(7) << QVariant(4) << "FLOAT(7,4)" << 12.24255 << 12.2425;
    QTest::newRow("int: no decimals") << "int"
                                      << "int(11)" << QVariant(10) << QVariant(0) << "INTEIRO [-2147483648, 2147483647]"
                                      << 2.5 << 3.0;
    QTest::newRow("unsigned decimal: a negative amount as computed")
        << "decimal"
        << "decimal(15,2) unsigned" << QVariant(15) << QVariant(2) << "DECIMAL(15,2) UNSIGNED" << -1.5 << -1.5;
    QTest::newRow("a text column: as computed")
        << "varchar"
        << "varchar(20)" << QVariant() << QVariant() << "(desconhecido)" << 12.2425 << 12.2425;
}

void TestNumberColumn::fromSchema() {
    QFETCH(QString, dataType);
    QFETCH(QString, columnType);
    QFETCH(QVariant, precision);
    QFETCH(QVariant, scale);
    QFETCH(QString, description);
    QFETCH(double, computed);
    QFETCH(double, stored);
    const NumberColumn column = NumberColumn::fromSchema(dataType, columnType, precision, scale);
    QCOMPARE(column.description(), description);
    QCOMPARE(column.stored(computed), stored);
}

void TestNumberColumn::storedByTheServer_data() {
    QTest::addColumn<QList<double>>("amounts");
    QTest::newRow("edges") << EdgeAmounts;
    QTest::newRow("500 amounts of the walks") << walkAmounts(500);
}

// Every amount goes into each column by itself, by the text the program's inserts send, in
// the server's default (strict) mode: an amount out of the column's range is refused, and
// stored() must then have left it as computed; any other must read back as stored() says.
void TestNumberColumn::storedByTheServer() {
    QFETCH(QList<double>, amounts);
    ErpTestDatabase db;
    QVERIFY2(db.isReady(), qPrintable(db.error()));
    QStringList declarations;
    for (const TestColumn& column : Columns)
        declarations << column.name + u' ' + column.declaration + QStringLiteral(" NULL");
    QVERIFY2(db.run(QStringLiteral("CREATE TABLE amounts (n INT PRIMARY KEY, %1);\n").arg(declarations.join(", "))),
             qPrintable(db.error()));

    QSqlDatabase admin = db.admin();
    QSqlQuery query(admin);
    QList<NumberColumn> types;
    QVERIFY2(query.exec(QStringLiteral("SELECT COLUMN_NAME, DATA_TYPE, COLUMN_TYPE, NUMERIC_PRECISION, NUMERIC_SCALE "
                                       "FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = database() AND "
                                       "TABLE_NAME = 'amounts' AND COLUMN_NAME <> 'n' ORDER BY ORDINAL_POSITION")),
             qPrintable(query.lastError().text()));
    while (query.next())
        types << NumberColumn::fromSchema(query.value(1).toString(), query.value(2).toString(), query.value(3),
                                          query.value(4));
    QCOMPARE(types.size(), Columns.size());

    QStringList mismatches;
    QSet<int> refused;
    const qsizetype width = Columns.size();
    for (qsizetype c = 0; c < width; ++c) {
        NamedStatement insert(QStringLiteral("INSERT INTO amounts (n, %1) VALUES (:n, :amount)").arg(Columns[c].name));
        for (qsizetype i = 0; i < amounts.size(); ++i) {
            const int n = int(i * width + c);
            insert.bindValue(QStringLiteral("n"), n);
            insert.bindValue(QStringLiteral("amount"), amounts.at(i));
            if (query.exec(insert.sql(*admin.driver())))
                continue;
            refused << n;
            if (types.at(c).stored(amounts.at(i)) != amounts.at(i))
                mismatches << QStringLiteral("%1 (sent %2) in %3: refused (%4), stored() %5")
                                  .arg(amounts.at(i), 0, 'g', 17)
                                  .arg(sqlNumber(amounts.at(i)), Columns[c].declaration, query.lastError().text())
                                  .arg(types.at(c).stored(amounts.at(i)), 0, 'g', 17);
        }
    }

    QStringList selected;
    for (qsizetype c = 0; c < width; ++c)
        selected << (plainFloat(types.at(c)) ? QStringLiteral("CAST(%1 AS DOUBLE)") : QStringLiteral("%1"))
                        .arg(Columns[c].name);
    QVERIFY(query.exec(QStringLiteral("SELECT n, %1 FROM amounts ORDER BY n").arg(selected.join(", "))));
    int rows = 0;
    while (query.next()) {
        ++rows;
        const int n = query.value(0).toInt();
        const qsizetype c = n % width;
        const double computed = amounts.at(n / width);
        const QString text = query.value(int(c) + 1).toString();
        const double expected = types.at(c).stored(computed);
        if (!sameValue(types.at(c), text.toDouble(), expected))
            mismatches << QStringLiteral("%1 (sent %2) in %3: server %4, stored() %5")
                              .arg(computed, 0, 'g', 17)
                              .arg(sqlNumber(computed), Columns[c].declaration, text)
                              .arg(expected, 0, 'g', 17);
    }
    QCOMPARE(rows + refused.size(), amounts.size() * width);
    QVERIFY2(mismatches.isEmpty(), qPrintable(mismatches.join(u'\n')));
}

QTEST_GUILESS_MAIN(TestNumberColumn)
#include "tst_numbercolumn.moc"
