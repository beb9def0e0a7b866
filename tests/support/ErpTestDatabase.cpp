// A fresh ERP database per test on the fixture's MariaDB server.
#include "ErpTestDatabase.h"

#include "database/MysqlConnection.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QLocale>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include <cmath>

// The variable's value is handed to readConnectionFile() as the file to read. On failure the error
// text is dropped and default settings come back; the constructor tells a missing server by their
// empty host.
static ConnectionSettings serverOf(const char* variable) {
    ConnectionSettings connection;
    QString error;
    if (!readConnectionFile(qEnvironmentVariable(variable), connection, error))
        return ConnectionSettings();
    return connection;
}

ConnectionSettings fixtureServer() {
    return serverOf("QUARVEL_TEST_DB_ENV");
}

ConnectionSettings strictFixtureServer() {
    return serverOf("QUARVEL_TEST_STRICT_DB_ENV");
}

ConnectionSettings oldVersionFixtureServer() {
    return serverOf("QUARVEL_TEST_OLD_DB_ENV");
}

// TLS is switched on even when no server was found, so callers must still go by the host and not
// by this flag.
ConnectionSettings tlsFixtureServer() {
    ConnectionSettings connection = serverOf("QUARVEL_TEST_TLS_DB_ENV");
    connection.network.tls = true;
    return connection;
}

QString tlsFixtureValue(const QString& name) {
    QMap<QString, QString> values;
    QString error;
    readConnectionValues(qEnvironmentVariable("QUARVEL_TEST_TLS_DB_ENV"), values, error);
    return values.value(name);
}

ConnectionSettings laxFixtureServer() {
    return serverOf("QUARVEL_TEST_LAX_DB_ENV");
}

ConnectionSettings readOnlyFixtureServer() {
    return serverOf("QUARVEL_TEST_READONLY_DB_ENV");
}

ConnectionSettings readCommittedFixtureServer() {
    return serverOf("QUARVEL_TEST_RC_DB_ENV");
}

// The environment variable wins over the path built in through the QUARVEL_SCHEMA_FILE macro; an
// empty value counts as unset.
QString schemaFile() {
    const QString chosen = qEnvironmentVariable("QUARVEL_TEST_SCHEMA_FILE");
    return chosen.isEmpty() ? QStringLiteral(QUARVEL_SCHEMA_FILE) : chosen;
}

// Works by lines, not by SQL syntax: a statement ends only where a line ends in ";". "a; b;" on
// one line stays one statement, and a comment after the ";" keeps the statement open into the next
// line. Text left after the last ";" is still returned as a statement.
static QStringList splitStatements(const QString& script) {
    QStringList statements;
    QString current;
    const QStringList lines = script.split('\n');
    for (const QString& rawLine : lines) {
        const QString line = rawLine.trimmed();
        // Also drops such lines inside a quoted text that spans several lines, so script values
        // must not rely on them.
        if (line.startsWith(QLatin1String("--")) || line.isEmpty())
            continue;
        current += rawLine + '\n';
        if (line.endsWith(';')) {
            // Trimming first removes the line break added above, so the one character chopped is
            // the ";".
            statements << current.trimmed().chopped(1);
            current.clear();
        }
    }
    if (!current.trimmed().isEmpty())
        statements << current.trimmed();
    return statements;
}

ErpTestDatabase::ErpTestDatabase() : ErpTestDatabase(fixtureServer()) {}

ErpTestDatabase::ErpTestDatabase(const ConnectionSettings& server) {
    static QAtomicInt counter;
    // The process id keeps test programs running at once apart, the counter the databases within
    // one program: process 4711 makes t4711_0, then t4711_1.
    const int n = counter.fetchAndAddRelaxed(1);
    m_connection = server;
    if (m_connection.host.isEmpty()) {
        m_error = QStringLiteral("no test database server: run the tests with ctest (QUARVEL_TEST_DB_ENV or "
                                 "QUARVEL_TEST_STRICT_DB_ENV unset)");
        return;
    }
    const QString name = QStringLiteral("t%1_%2").arg(QCoreApplication::applicationPid()).arg(n);
    // Set before the connection is added, so that the destructor removes it even when a later step
    // here fails.
    m_adminName = QStringLiteral("admin_") + name;
    // The admin connection names no database: it creates and drops this test's own.
    ConnectionSettings withoutDatabase = m_connection;
    withoutDatabase.database.clear();
    QSqlDatabase db = addMysqlConnection(m_adminName, withoutDatabase);
    if (!db.open()) {
        m_error = db.lastError().text();
        return;
    }
    QSqlQuery query(db);
    // The drop clears a database left by an earlier process that had the same id. The chain stops
    // at the first failure, so the query still holds that statement's error.
    if (!query.exec(QStringLiteral("DROP DATABASE IF EXISTS ") + name) ||
        !query.exec(QStringLiteral("CREATE DATABASE ") + name) || !query.exec(QStringLiteral("USE ") + name)) {
        m_error = query.lastError().text();
        return;
    }
    m_connection.database = name;
    QFile schema(schemaFile());
    if (!schema.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("cannot read ") + schema.fileName();
        return;
    }
    // Ready only once the whole schema has loaded; otherwise run() has set the error.
    m_ready = run(QString::fromUtf8(schema.readAll()));
}

ErpTestDatabase::~ErpTestDatabase() {
    {
        // The inner block ends the life of the handle and its query before removeDatabase(), since
        // Qt warns about a connection still in use. The false keeps Qt from opening the connection
        // here.
        QSqlDatabase db = QSqlDatabase::database(m_adminName, false);
        if (db.isOpen() && !m_connection.database.isEmpty()) {
            QSqlQuery query(db);
            query.exec(QStringLiteral("DROP DATABASE IF EXISTS ") + m_connection.database);
        }
        db.close();
    }
    if (!m_adminName.isEmpty())
        QSqlDatabase::removeDatabase(m_adminName);
}

QSqlDatabase ErpTestDatabase::admin() const {
    return QSqlDatabase::database(m_adminName, false);
}

// Statements before the failing one keep their effect, as nothing is rolled back here. The error
// carries the failing statement's text.
bool ErpTestDatabase::run(const QString& script) {
    QSqlQuery query(admin());
    for (const QString& statement : splitStatements(script)) {
        if (!query.exec(statement)) {
            m_error = query.lastError().text() + QStringLiteral(" in: ") + statement;
            return false;
        }
    }
    return true;
}

// A failing query comes back as a single "ERROR: " row, so a comparison with the expected rows
// fails and shows the reason, where an empty list would look like a query that found nothing.
QStringList ErpTestDatabase::rows(const QString& select) {
    QStringList result;
    QSqlQuery query(admin());
    if (!query.exec(select)) {
        m_error = query.lastError().text();
        result << QStringLiteral("ERROR: ") + m_error;
        return result;
    }
    while (query.next()) {
        QStringList columns;
        // An empty text stays empty and so differs from NULL. A "|" inside a value is not escaped.
        for (int i = 0; i < query.record().count(); ++i)
            columns << (query.value(i).isNull() ? QStringLiteral("NULL") : query.value(i).toString());
        result << columns.join('|');
    }
    return result;
}

QStringList ErpTestDatabase::commissions() {
    QStringList result = rows(QStringLiteral(
        "select empresa, usuario, data_movimento, movimento, tipo, cliente, valor, comissao, percentual, status, "
        "previsao, nivel from comissao_clie"));
    // Sorted as text, not by number: movement 10 comes before movement 2. Expected lists must be
    // in the same order.
    result.sort();
    return result;
}

// The scale of each DECIMAL amount column of comissao_clie on the schema in use; a column absent
// is not DECIMAL.
static QHash<QString, int> decimalScales() {
    // Makes a database of its own just to read the column types, dropped again on return. Failures
    // end the program through qFatal(), since a guessed scale would make expectations wrong
    // without notice.
    QHash<QString, int> scales;
    ErpTestDatabase db;
    if (!db.isReady())
        qFatal("storedAmount: %s", qPrintable(db.error()));
    const QStringList columns = db.rows(QStringLiteral(
        "select lower(column_name), numeric_scale from information_schema.columns where table_schema = database() "
        "and table_name = 'comissao_clie' and lower(data_type) = 'decimal'"));
    for (const QString& column : columns) {
        if (column.startsWith(QLatin1String("ERROR: ")))
            qFatal("storedAmount: %s", qPrintable(column));
        scales.insert(column.section('|', 0, 0), column.section('|', 1, 1).toInt());
    }
    return scales;
}

// The shortest decimal text of `value` rounded half away from zero to `scale` places.
static QString roundedDecimal(double value, int scale) {
    // Rounds on the decimal text, not the binary value: 2.675 is stored slightly below that
    // figure, yet to 2 places its text gives 2.68. The sign is set aside, so -2.675 becomes -2.68,
    // away from zero.
    QString text = QString::number(std::abs(value), 'f', QLocale::FloatingPointShortest);
    const qsizetype point = text.indexOf('.');
    if (point < 0 || text.size() - point - 1 <= scale)
        return QString::number(value, 'g', QLocale::FloatingPointShortest);
    // Only the first dropped digit decides. For 2.675 it is the last 5, and the digits kept are
    // "267", without the point.
    const bool up = text.at(point + 1 + scale) >= '5';
    QString digits = text.left(point) + text.mid(point + 1, scale);
    // Carries to the left: a 9 turns into 0 and the loop goes on. With 9.995 to 2 places, "999"
    // becomes "000", and the extra pass at -1 puts a 1 in front: "1000".
    for (qsizetype i = digits.size() - 1; up && i >= -1; --i) {
        if (i < 0) {
            digits.prepend('1');
            break;
        }
        if (digits.at(i) != '9') {
            digits[i] = QChar(digits.at(i).unicode() + 1);
            break;
        }
        digits[i] = '0';
    }
    // Counted from the right, because a carry may have added a digit: "1000" with 2 places splits
    // into "10" and "00".
    const qsizetype whole = digits.size() - scale;
    const QString rounded =
        (value < 0 ? QStringLiteral("-") : QString()) + digits.left(whole) + '.' + digits.mid(whole);
    // As the driver hands a DECIMAL to commissions(): a double, in its shortest text.
    return QString::number(rounded.toDouble(), 'g', QLocale::FloatingPointShortest);
}

QString storedAmount(const QString& column, double value) {
    // Filled at the first call and kept for the whole program. Its keys are lower case, hence the
    // lowered lookup below.
    static const QHash<QString, int> scales = decimalScales();
    const auto scale = scales.constFind(column.toLower());
    if (scale == scales.constEnd())
        return QString::number(value, 'g', QLocale::FloatingPointShortest);
    return roundedDecimal(value, *scale);
}

// Installs a trigger that raises the error before the row is changed. It lives in this test's
// database and goes with it; the counter in its name lets a test install several. The condition
// goes in as SQL, while quotes in the message are doubled to keep it one literal.
bool ErpTestDatabase::failOnCommission(const QString& operation, const QString& condition, const QString& message) {
    static QAtomicInt counter;
    const QString timing = QStringLiteral("BEFORE");
    const QString name = QStringLiteral("fail_%1_%2").arg(operation.toLower()).arg(counter.fetchAndAddRelaxed(1));
    QString text = message;
    text.replace('\'', QStringLiteral("''"));
    QSqlQuery query(admin());
    // One arg() call fills all the places in a single pass, so a "%1" within the condition or
    // message is left as it is.
    const QString sql = QStringLiteral("CREATE TRIGGER %1 %2 %3 ON comissao_clie FOR EACH ROW BEGIN IF %4 THEN "
                                       "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = '%5'; END IF; END")
                            .arg(name, timing, operation, condition, text);
    if (!query.exec(sql)) {
        m_error = query.lastError().text();
        return false;
    }
    return true;
}
