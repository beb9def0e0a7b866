// Which servers a run reads by batches: those whose version() names a release with recursive
// queries.
#include "database/RecursiveQuerySupport.h"

#include <QtTest>

class TestRecursiveQuerySupport : public QObject {
    Q_OBJECT

private slots:
    void recursiveQueriesByServerVersion_data();
    void recursiveQueriesByServerVersion();
};

// The rows sit on both sides of two thresholds: 10.2.2 for versions that name MariaDB, 8.0.1 for
// the others.
void TestRecursiveQuerySupport::recursiveQueriesByServerVersion_data() {
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("recursive");
    QTest::newRow("MariaDB 10.11") << "10.11.19-MariaDB-log" << true;
    QTest::newRow("MariaDB 10.2.2, the first") << "10.2.2-MariaDB" << true;
    // One patch release below the threshold: major and minor numbers alone would not tell it from
    // 10.2.2.
    QTest::newRow("MariaDB 10.2.1") << "10.2.1-MariaDB" << false;
    QTest::newRow("MariaDB 10.1") << "10.1.48-MariaDB-0+deb9u2" << false;
    QTest::newRow("MariaDB 11") << "11.4.2-MariaDB" << true;
    QTest::newRow("MariaDB 5.5") << "5.5.68-MariaDB" << false;
    // Read literally this is 5.5.5 and would be refused; the release that counts is the 10.6.12
    // after the prefix. The 5.5.68 row above has no such prefix and stays false.
    QTest::newRow("MariaDB behind the old handshake's prefix") << "5.5.5-10.6.12-MariaDB" << true;
    QTest::newRow("MariaDB lower case") << "10.6.12-mariadb-1:10.6.12+maria~ubu2004" << true;
    QTest::newRow("MySQL 8.0.36") << "8.0.36" << true;
    QTest::newRow("MySQL 8.0.1, the first") << "8.0.1-dmr" << true;
    QTest::newRow("MySQL 8.0.0") << "8.0.0-dmr" << false;
    QTest::newRow("MySQL 8.4") << "8.4.0-log" << true;
    QTest::newRow("MySQL 5.7") << "5.7.44-log" << false;
    QTest::newRow("MySQL 5.6") << "5.6.51" << false;
    // Without a third number, 8.0 cannot be placed before or after 8.0.1, and the answer is no.
    QTest::newRow("two numbers") << "8.0" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("no number") << "MariaDB" << false;
    // Blanks and a line break around the version must not hide its leading number.
    QTest::newRow("blank around") << "  10.11.19-MariaDB \n" << true;
}

void TestRecursiveQuerySupport::recursiveQueriesByServerVersion() {
    QFETCH(QString, version);
    QFETCH(bool, recursive);
    QCOMPARE(serverRunsRecursiveQueries(version), recursive);
}

QTEST_APPLESS_MAIN(TestRecursiveQuerySupport)
#include "tst_recursivequerysupport.moc"
