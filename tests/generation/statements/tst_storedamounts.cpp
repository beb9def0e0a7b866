// The types of comissao_clie's amount columns as a run reads them from the real server: each
// type the ERP may give them, a table named in another letter case, and amounts as computed
// when the types cannot be read.
#include "ErpTestDatabase.h"

#include "database/DatabaseSession.h"
#include "statements/StoredAmounts.h"

#include <QtTest>

// Checks how StoredAmounts learns the column types and turns computed amounts into the values the
// table would hold. Each case prepares its own test database, opens a DatabaseSession on the same
// connection, reads the types and passes a computed record through stored(). No commission row is
// inserted: the expected amounts are compared with what stored() returns.
class TestStoredAmounts : public QObject {
    Q_OBJECT

private slots:
    void columnTypes_data();
    void columnTypes();
    void unreadableTypesLeaveAmountsAsComputed();
};

void TestStoredAmounts::columnTypes_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("types"); // valor, comissao, percentual
    // Written with QString::arg's default of six significant digits, so a FLOAT's error in 244.85
    // does not show, while 12.2425 and 5.00005 still appear in full.
    QTest::addColumn<QString>("record");    // the record of 244.85, 12.2425 and 5.00005, as stored

    QTest::newRow("the default schema: DOUBLE")
        << "" << QStringList{"DOUBLE", "DOUBLE", "DOUBLE"} << "244.85|12.2425|5.00005";
    // Two decimals turn 12.2425 into 12.24; four turn 5.00005 into 5.0001, where cutting the
    // digits off would leave 5.
    QTest::newRow("an ERP's DECIMAL money")
        << "alter table comissao_clie modify valor decimal(15,2) null, modify comissao decimal(15,2) null, "
           "modify percentual decimal(7,4) null;"
        << QStringList{"DECIMAL(15,2)", "DECIMAL(15,2)", "DECIMAL(7,4)"} << "244.85|12.24|5.0001";
    // NUMERIC is reported as DECIMAL. Three decimals take 12.2425 up to 12.243, and the integer
    // column drops the fraction of 5.00005.
    QTest::newRow("FLOAT, NUMERIC, an integer")
        << "alter table comissao_clie modify valor float null, modify comissao numeric(12,3) null, "
           "modify percentual int null;"
        << QStringList{"FLOAT", "DECIMAL(12,3)", "INTEIRO [-2147483648, 2147483647]"} << "244.85|12.243|5";
    QTest::newRow("the table named in capitals")
        << "alter table comissao_clie modify comissao decimal(15,2) null;\n"
           "rename table comissao_clie to COMISSAO_CLIE;"
        << QStringList{"DOUBLE", "DECIMAL(15,2)", "DOUBLE"} << "244.85|12.24|5.00005";
    // Both tables exist at once, which needs a server that tells table names apart by case. Only
    // the other table has the DECIMAL column, so reading the wrong one would give 12.24 instead of
    // 12.2425.
    QTest::newRow("the run's table before one that differs in case")
        << "create table Comissao_Clie like comissao_clie;\n"
           "alter table Comissao_Clie modify comissao decimal(15,2) null;"
        << QStringList{"DOUBLE", "DOUBLE", "DOUBLE"} << "244.85|12.2425|5.00005";
    QTest::newRow("no such table: as computed")
        << "drop table comissao_clie;" << QStringList{"(desconhecido)", "(desconhecido)", "(desconhecido)"}
        << "244.85|12.2425|5.00005";
}

void TestStoredAmounts::columnTypes() {
    QFETCH(QString, script);
    QFETCH(QStringList, types);
    QFETCH(QString, record);
    ErpTestDatabase db;
    // The default schema's row has an empty script, which is not run; the others get the closing
    // line break their text lacks.
    QVERIFY2(db.isReady() && (script.isEmpty() || db.run(script + u'\n')), qPrintable(db.error()));
    DatabaseSession session;
    session.prepare(db.connection());
    QVERIFY2(session.open(), qPrintable(session.connectionFailure()));

    const StoredAmounts amounts = StoredAmounts::read(session);
    // The extra parentheses keep the commas inside the braces from splitting the QCOMPARE macro's
    // arguments.
    QCOMPARE((QStringList{amounts.valor().description(), amounts.comissao().description(),
                          amounts.percentual().description()}),
             types);
    CommissionRecord computed;
    computed.valor = 244.85;
    computed.comissao = 12.2425;
    computed.percentual = 5.00005;
    const CommissionRecord stored = amounts.stored(computed);
    QCOMPARE(QStringLiteral("%1|%2|%3").arg(stored.valor).arg(stored.comissao).arg(stored.percentual), record);
}

// A connection that is gone fails the statement: the run goes on with amounts as computed.
void TestStoredAmounts::unreadableTypesLeaveAmountsAsComputed() {
    ErpTestDatabase db;
    QVERIFY2(db.isReady() && db.run(QStringLiteral("alter table comissao_clie modify comissao decimal(15,2) null;\n")),
             qPrintable(db.error()));
    DatabaseSession session;
    session.prepare(db.connection());
    QVERIFY2(session.open(), qPrintable(session.connectionFailure()));
    // Read once while the session is open: this shows that the DECIMAL column is there to be
    // found, so the Unknown below comes from the closed session and not from the schema.
    QCOMPARE(StoredAmounts::read(session).comissao().description(), QStringLiteral("DECIMAL(15,2)"));
    session.close();
    const StoredAmounts amounts = StoredAmounts::read(session);
    QCOMPARE(amounts.comissao().type(), NumberColumn::Type::Unknown);
    CommissionRecord computed;
    computed.comissao = 12.2425;
    // With the DECIMAL(15,2) read earlier this would be 12.24; an unknown type must leave the
    // amount unrounded.
    QCOMPARE(amounts.stored(computed).comissao, 12.2425);
}

QTEST_GUILESS_MAIN(TestStoredAmounts)
#include "tst_storedamounts.moc"
