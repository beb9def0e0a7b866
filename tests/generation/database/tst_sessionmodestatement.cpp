// The session's sql_mode against the real server: the statement that takes ANSI_QUOTES and
// ONLY_FULL_GROUP_BY out of it keeps every other word and adds none, and a run on a server
// whose mode has both words ("erpdb_strict") writes the same records as on the default one.
#include "ErpRows.h"
#include "ErpTestDatabase.h"
#include "FakeRunWindow.h"

#include "core/Errors.h"
#include "database/DatabaseSession.h"
#include "database/SessionModeStatement.h"
#include "run/GenerationRun.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

namespace {

// Commission groups 1 (commission) and 2 (none), three levels (the third a fixed amount),
// graduations of 3, 5 and 8 %, and the chain buyer 100 -> 50 -> 40 -> 30 -> top.
const QString Network =
    ErpRows::groups({{1, QStringLiteral("comissiona"), QStringLiteral("S")},
                     {2, QStringLiteral("servicos"), QStringLiteral("N")}}) +
    ErpRows::products(
        {{10, QStringLiteral("kit"), 1}, {11, QStringLiteral("creme"), 1}, {20, QStringLiteral("frete"), 2}}) +
    ErpRows::levels({{1, QStringLiteral("10"), 0}, {2, QStringLiteral("5"), 0}, {3, QStringLiteral("2.5"), 1}}) +
    ErpRows::graduations({{3, QStringLiteral("bronze"), QStringLiteral("3")},
                          {5, QStringLiteral("prata"), QStringLiteral("5")},
                          {8, QStringLiteral("ouro"), QStringLiteral("8")}}) +
    ErpRows::member({.codigo = 30, .razao = QStringLiteral("topo"), .graduacao = "8"}) +
    ErpRows::member({.codigo = 40, .razao = QStringLiteral("avo"), .patrocinador = "30", .graduacao = "5"}) +
    ErpRows::member({.codigo = 50, .razao = QStringLiteral("patrocinador"), .patrocinador = "40", .graduacao = "3"}) +
    ErpRows::member({.codigo = 100, .razao = QStringLiteral("comprador"), .patrocinador = "50"});

// An order of buyer 100 closed 2024-03-15, worth 100 towards its minimum purchase. Its items
// are item()'s.
QString order(int codigo, int perccomissao) {
    return ErpRows::orderWithoutItems(
        {.codigo = codigo, .perccomissao = QString::number(perccomissao), .soma = QStringLiteral("100")});
}

using ErpRows::item;

QString record(int movimento, const QString& tipo, int cliente, const QString& status) {
    return ErpRows::record({.data = QStringLiteral("'2024-03-01'"),
                            .dataMovimento = QStringLiteral("'2024-03-01'"),
                            .movimento = movimento,
                            .tipo = tipo,
                            .cliente = cliente,
                            .comissao = QStringLiteral("1"),
                            .percentual = QStringLiteral("1"),
                            .status = status});
}

// Fills a fresh database on `server` with `script`, runs the generation from 01/01/2024 on
// 20/03/2024 and returns the records; the run must end by closing the window with no message.
QStringList runOn(const ConnectionSettings& server, const QString& script) {
    ErpTestDatabase db(server);
    if (!db.isReady() || !db.run(script))
        return {QStringLiteral("SETUP: ") + db.error()};
    FakeRunWindow window(db.connection());
    window.setBaseDate(QDate(2024, 1, 1));
    GenerationRun generator(window);
    generator.setClock([] { return QDate(2024, 3, 20); });
    try {
        generator.ProcessaPedidos();
    } catch (const AppError& error) {
        return {QStringLiteral("RUN FAILED: ") + error.message()};
    } catch (const std::exception& error) {
        return {QStringLiteral("RUN FAILED: ") + QString::fromUtf8(error.what())};
    }
    QStringList rows = db.commissions();
    if (window.closes != 1 || !window.messages.isEmpty())
        rows << QStringLiteral("closes=%1 messages=%2").arg(window.closes).arg(window.messages.join(" / "));
    return rows;
}

QString queryValue(const QSqlDatabase& db, const QString& sql) {
    QSqlQuery query(db);
    if (!query.exec(sql) || !query.next())
        return QStringLiteral("ERROR: ") + query.lastError().text();
    return query.value(0).toString();
}

} // namespace

class TestSessionModeStatement : public QObject {
    Q_OBJECT

private slots:
    void statementText();
    void modeAfterStatement_data();
    void modeAfterStatement();
    void openFitsOnlyTheSession();
    void strictServerWritesTheSameRecords_data();
    void strictServerWritesTheSameRecords();
};

void TestSessionModeStatement::statementText() {
    // Single-quoted constants only: the statement must read the same under ANSI_QUOTES.
    const QString sql = sessionModeStatement();
    QVERIFY(!sql.contains(QLatin1Char('"')));
    QVERIFY(sql.startsWith(QStringLiteral("SET SESSION sql_mode = ")));
    QVERIFY(!sql.contains(QStringLiteral("GLOBAL"), Qt::CaseInsensitive));
}

void TestSessionModeStatement::modeAfterStatement_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");

    const QString mariaDefault =
        QStringLiteral("STRICT_TRANS_TABLES,ERROR_FOR_DIVISION_BY_ZERO,NO_AUTO_CREATE_USER,NO_ENGINE_SUBSTITUTION");
    // clang-format off
    QTest::newRow("empty stays empty")              << QString() << QString();
    QTest::newRow("the default mode is kept")       << mariaDefault << mariaDefault;
    QTest::newRow("both words alone")               << "ANSI_QUOTES,ONLY_FULL_GROUP_BY" << QString();
    QTest::newRow("ANSI_QUOTES alone")              << "ANSI_QUOTES" << QString();
    QTest::newRow("ONLY_FULL_GROUP_BY alone")       << "ONLY_FULL_GROUP_BY" << QString();
    QTest::newRow("first word of several")          << "ONLY_FULL_GROUP_BY," + mariaDefault << mariaDefault;
    QTest::newRow("last word of several")           << mariaDefault + ",ANSI_QUOTES" << mariaDefault;
    QTest::newRow("both among others")              << "ANSI_QUOTES,ONLY_FULL_GROUP_BY," + mariaDefault << mariaDefault;
    QTest::newRow("MySQL 5.7 default")              << "ONLY_FULL_GROUP_BY,STRICT_TRANS_TABLES,NO_ZERO_IN_DATE,NO_ZERO_DATE,ERROR_FOR_DIVISION_BY_ZERO,NO_AUTO_CREATE_USER,NO_ENGINE_SUBSTITUTION"
                                                    << "STRICT_TRANS_TABLES,NO_ZERO_IN_DATE,NO_ZERO_DATE,ERROR_FOR_DIVISION_BY_ZERO,NO_AUTO_CREATE_USER,NO_ENGINE_SUBSTITUTION";
    QTest::newRow("ANSI keeps its other words")     << "ANSI" << "REAL_AS_FLOAT,PIPES_AS_CONCAT,IGNORE_SPACE";
    QTest::newRow("POSTGRESQL keeps its other words") << "POSTGRESQL" << "PIPES_AS_CONCAT,IGNORE_SPACE,NO_KEY_OPTIONS,NO_TABLE_OPTIONS,NO_FIELD_OPTIONS";
    QTest::newRow("TRADITIONAL stays whole")        << "TRADITIONAL" << "STRICT_TRANS_TABLES,STRICT_ALL_TABLES,NO_ZERO_IN_DATE,NO_ZERO_DATE,ERROR_FOR_DIVISION_BY_ZERO,TRADITIONAL,NO_AUTO_CREATE_USER,NO_ENGINE_SUBSTITUTION";
    QTest::newRow("a word that contains ANSI")      << "PIPES_AS_CONCAT,ANSI_QUOTES,IGNORE_SPACE" << "PIPES_AS_CONCAT,IGNORE_SPACE";
    // clang-format on
}

void TestSessionModeStatement::modeAfterStatement() {
    QFETCH(QString, before);
    QFETCH(QString, after);

    ErpTestDatabase db;
    QVERIFY2(db.isReady(), qPrintable(db.error()));
    QSqlQuery query(db.admin());
    QVERIFY2(query.exec(QStringLiteral("SET SESSION sql_mode = '%1'").arg(before)),
             qPrintable(query.lastError().text()));
    const QString given = queryValue(db.admin(), QStringLiteral("SELECT @@SESSION.sql_mode"));
    QVERIFY2(query.exec(sessionModeStatement()), qPrintable(query.lastError().text()));
    const QString result = queryValue(db.admin(), QStringLiteral("SELECT @@SESSION.sql_mode"));
    QCOMPARE(result, after);

    // Whatever the server made of `before`, the statement only ever takes words away.
    const QStringList givenWords = given.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString& word : result.split(QLatin1Char(','), Qt::SkipEmptyParts))
        QVERIFY2(givenWords.contains(word), qPrintable(word + QStringLiteral(" added to ") + given));
}

// A run's connection on the strict server has the default server's mode, every other word
// kept; the server's global mode and any other session keep both words.
void TestSessionModeStatement::openFitsOnlyTheSession() {
    ErpTestDatabase plain;
    QVERIFY2(plain.isReady(), qPrintable(plain.error()));
    ErpTestDatabase strict(strictFixtureServer());
    QVERIFY2(strict.isReady(), qPrintable(strict.error()));
    const QString strictMode = queryValue(strict.admin(), QStringLiteral("SELECT @@GLOBAL.sql_mode"));
    QCOMPARE(strictMode, QStringLiteral("ANSI_QUOTES,ONLY_FULL_GROUP_BY,STRICT_TRANS_TABLES,ERROR_FOR_DIVISION_BY_ZERO,"
                                        "NO_AUTO_CREATE_USER,NO_ENGINE_SUBSTITUTION"));

    FakeRunWindow window(strict.connection());
    DatabaseSession session;
    session.prepare(strict.connection());
    QVERIFY2(session.open(), qPrintable(session.connectionFailure()));
    QCOMPARE(queryValue(session.connection(), QStringLiteral("SELECT @@SESSION.sql_mode")),
             queryValue(plain.admin(), QStringLiteral("SELECT @@GLOBAL.sql_mode")));

    QCOMPARE(queryValue(strict.admin(), QStringLiteral("SELECT @@GLOBAL.sql_mode")), strictMode);
    QCOMPARE(queryValue(strict.admin(), QStringLiteral("SELECT @@SESSION.sql_mode")), strictMode);
    session.close();
}

void TestSessionModeStatement::strictServerWritesTheSameRecords_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("expected");

    // Perccomissao 0 leaves the level commissions out of the bonus scenario, and a chain
    // without graduations leaves the bonus out of the others.
    const QString noGraduations = QStringLiteral("update cliente set graduacao = NULL;\n");
    // The closed record of member 40 stays and passes it over; the open one of member 50 is
    // replaced. Base 200 x 50 %; level 3 pays its fixed 2.50.
    QTest::newRow("level commissions with a closed record")
        << QString(Network + noGraduations + order(1, 50) + item(1, 10, "200") + record(1, "PEDIDO", 40, "F") +
                   record(1, "PEDIDO", 50, "A"))
        << QStringList{"1|37|2024-03-01|1|PEDIDO|40|1|1|1|F|S|1", "1|37|2024-03-15|1|PEDIDO|30|100|2.5|2.5|A|S|3",
                       "1|37|2024-03-15|1|PEDIDO|50|100|10|10|A|S|1"};
    // 3 %, 5 - 3 % and 8 - 5 % of 123.45, rounded half up to cents; the bonus is dated by the clock.
    QTest::newRow("a graduation bonus") << QString(Network + order(1, 0) + item(1, 10, "123.45"))
                                        << QStringList{"1|37|2024-03-20|1|BONIFICACAO|30|123.45|3.7|3|A|S|0",
                                                       "1|37|2024-03-20|1|BONIFICACAO|40|123.45|2.47|2|A|S|0",
                                                       "1|37|2024-03-20|1|BONIFICACAO|50|123.45|3.7|3|A|S|0"};
    // Two commission items less their interest: 148 x 40 % = 59.20; the freight and its
    // interest do not count, and order 2's interest eats its whole value.
    QTest::newRow("an order with several items and interest")
        << QString(Network + noGraduations + order(1, 40) + item(1, 10, "100.50", "1.25") +
                   item(1, 11, "49.50", "0.75") + item(1, 20, "1000", "99") + order(2, 40) + item(2, 10, "10", "10"))
        << QStringList{"1|37|2024-03-15|1|PEDIDO|30|59.2|2.5|2.5|A|S|3",
                       "1|37|2024-03-15|1|PEDIDO|40|59.2|2.96|5|A|S|2",
                       "1|37|2024-03-15|1|PEDIDO|50|59.2|5.92|10|A|S|1"};
}

void TestSessionModeStatement::strictServerWritesTheSameRecords() {
    QFETCH(QString, script);
    QFETCH(QStringList, expected);

    const QStringList onDefault = runOn(fixtureServer(), script);
    const QStringList onStrict = runOn(strictFixtureServer(), script);
    QCOMPARE(onDefault, expected);
    QCOMPARE(onStrict, onDefault);
}

QTEST_GUILESS_MAIN(TestSessionModeStatement)
#include "tst_sessionmodestatement.moc"
