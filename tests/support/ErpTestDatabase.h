// A fresh ERP database for one test on the throwaway MariaDB server started by the
// "erpdb" CTest fixture (scripts/erp_db.sh), or another fixture's server: created with the
// ERP schema (schemaFile()), filled from an inline SQL script, dropped again at the end.
#pragma once

#include "devsupport/ConnectionFile.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class ErpTestDatabase {
public:
    // Throws nothing: when the server is not there or the schema does not load, isReady() is
    // false and error() says why, for the calling test to fail with.
    ErpTestDatabase();
    // The same on `server` (e.g. strictFixtureServer()).
    explicit ErpTestDatabase(const ConnectionSettings& server);
    ~ErpTestDatabase();
    ErpTestDatabase(const ErpTestDatabase&) = delete;
    ErpTestDatabase& operator=(const ErpTestDatabase&) = delete;

    bool isReady() const { return m_ready; }
    QString error() const { return m_error; }
    const ConnectionSettings& connection() const { return m_connection; }

    // Runs each statement of a script (statements end with ";" at the end of a line).
    // Returns false and sets error() on the first failing statement.
    bool run(const QString& script);
    // The rows of a query, each row its columns joined with "|", NULL written "NULL".
    QStringList rows(const QString& select);
    // comissao_clie without codigo and data, sorted: "empresa|usuario|data_movimento|movimento|
    // tipo|cliente|valor|comissao|percentual|status|previsao|nivel".
    QStringList commissions();
    // Makes every `operation` ("INSERT" or "DELETE") on comissao_clie fail with `message`,
    // when `condition` (SQL over NEW/OLD) holds.
    bool failOnCommission(const QString& operation, const QString& condition, const QString& message);
    // The admin connection to this test's database.
    QSqlDatabase admin() const;

private:
    bool m_ready = false;
    QString m_error;
    QString m_adminName;
    ConnectionSettings m_connection;
};

// The schema every ErpTestDatabase is made with: the file named by QUARVEL_TEST_SCHEMA_FILE, so
// that a test registered a second time runs on another shape of the same tables
// (scripts/erp_schema_field.sql), or else scripts/erp_schema.sql.
QString schemaFile();

// `value` as comissao_clie's amount column `column` ("valor", "comissao", "percentual") keeps it
// on the schema the tests run on, written as commissions() shows it: whole in a DOUBLE column,
// rounded half away from zero to the scale of a DECIMAL one, as the server rounds the decimal
// text it is sent. The column types are read once from a database made with schemaFile(), so a
// test's expectation of an amount with more decimals than the table keeps holds on either schema.
QString storedAmount(const QString& column, double value);

// The connection of the server started by the fixture (QUARVEL_TEST_DB_ENV); empty host
// when none is there.
ConnectionSettings fixtureServer();
// The server of the "erpdb_tls" fixture (QUARVEL_TEST_TLS_DB_ENV), which requires TLS: its
// connection encrypted without verifying (as the Windows client library under wine can; see
// tlsFixtureValue() for the CA files); empty host when none is there.
ConnectionSettings tlsFixtureServer();
// One of the TLS fixture's extras (QUARVEL_DB_SSL_CA, QUARVEL_DB_OTHER_CA, ...); empty when absent.
QString tlsFixtureValue(const QString& name);
// The server of the "erpdb_strict" fixture (QUARVEL_TEST_STRICT_DB_ENV), whose sql_mode adds
// ANSI_QUOTES and ONLY_FULL_GROUP_BY to the default one; empty host when none is there.
ConnectionSettings strictFixtureServer();
// The server of the "erpdb_old" fixture (QUARVEL_TEST_OLD_DB_ENV), whose version() says MySQL
// 5.7, a server without recursive queries; empty host when none is there.
ConnectionSettings oldVersionFixtureServer();
// The server of the "erpdb_lax" fixture (QUARVEL_TEST_LAX_DB_ENV), started with an empty
// sql_mode: no strict mode, so a value beyond a column is stored clipped; empty host when none
// is there.
ConnectionSettings laxFixtureServer();
// The server of the "erpdb_readonly" fixture (QUARVEL_TEST_READONLY_DB_ENV), started with
// read_only=ON: its fixture user (who may write anyway) loads the test's data, a user without
// that privilege writes nothing; empty host when none is there.
ConnectionSettings readOnlyFixtureServer();
// The server of the "erpdb_readcommitted" fixture (QUARVEL_TEST_RC_DB_ENV), whose sessions
// start at READ COMMITTED as many installations set it; empty host when none is there.
ConnectionSettings readCommittedFixtureServer();
