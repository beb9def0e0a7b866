// A run's database session: its connection and every statement of a run.
#include "DatabaseSession.h"

#include "ClusterNode.h"
#include "MysqlConnection.h"
#include "RunObserver.h"
#include "RunWindow.h"
#include "SessionModeStatement.h"
#include "SqlFailure.h"

#include "Errors.h"
#include "FailureMessage.h"

#include <QAtomicInt>
#include <QScopeGuard>
#include <QSqlError>

namespace {
// Watches nothing: a run without a watcher.
RunObserver& noObserver() {
    static RunObserver none;
    return none;
}

QString uniqueConnectionName() {
    static QAtomicInt counter;
    return QStringLiteral("con%1").arg(counter.fetchAndAddRelaxed(1));
}
} // namespace

DatabaseSession::DatabaseSession(RunWindow& window)
    : m_window(window), m_observer(&noObserver()), m_connectionName(uniqueConnectionName()),
      con(QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), m_connectionName)) {}

DatabaseSession::~DatabaseSession() {
    close();
    con = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
}

void DatabaseSession::close() {
    Query2 = QSqlQuery();
    Qaux = QSqlQuery();
    if (con.isOpen())
        con.close();
}

void DatabaseSession::prepare(const ConnectionSettings& settings) {
    close();
    applyConnectionSettings(con, settings);
    // The replace of a member's record is one multi-statement. The Qt MySQL driver connects
    // with the client library's CLIENT_MULTI_STATEMENTS always on and takes no option for
    // it (naming it here only draws an "Unknown connect option" warning at each open); the
    // session's tests run a replace on a connection opened here, so a driver that stopped
    // doing so would be caught.
    con.setConnectOptions(QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=15"));
}

bool DatabaseSession::open() {
    if (!con.open())
        return false;
    Query2 = QSqlQuery(con);
    Qaux = QSqlQuery(con);
    Qaux.setForwardOnly(true);
    // Before any other statement: on a server whose sql_mode reads the run's statements
    // otherwise, every one of them would fail.
    exec(Qaux, sessionModeStatement());
    Qaux.finish();
    askForCausalReads(con);
    return true;
}

QString DatabaseSession::connectionFailure() const {
    const QSqlError error = con.lastError();
    return error.databaseText().isEmpty() ? error.text() : error.databaseText();
}

QSqlQuery& DatabaseSession::exec(QSqlQuery& query, const QString& sql) {
    if (!query.exec(sql))
        throw databaseError(query.lastError());
    return query;
}

void DatabaseSession::lookup(const QString& sql, const std::function<void(QSqlQuery&)>& read) {
    Qaux.finish();
    const auto closeQaux = qScopeGuard([this] { Qaux.finish(); });
    read(exec(Qaux, sql));
}

QString DatabaseSession::ExecutaSQL(const QString& sql, const QString& modo) {
    QString result;
    QString failure;
    // A flag rather than a non-empty message marks the failure: a driver may report one
    // with no text at all, and that must still read as "ERRO", not as an empty result.
    bool failed = false;
    try {
        lookup(sql, [&](QSqlQuery& query) {
            if (modo != QLatin1String("E") && query.next() && !query.value(0).isNull())
                result = query.value(0).toString();
        });
    } catch (...) {
        failed = true;
        failure = currentFailureMessage(QStringLiteral("falha desconhecida"));
    }
    if (!failed)
        return result;
    showStatementFailure(failure, modo);
    return QStringLiteral("ERRO");
}

void DatabaseSession::showStatementFailure(const QString& failure, const QString& modo) {
    const QString message = QStringLiteral("Erro na consulta SQL. ERRO: ") + failure;
    if (modo == QLatin1String("E"))
        m_observer->removalFailed(message);
    else
        m_observer->checkFailed(message);
    m_window.showMessage(message);
    if (m_afterMessage)
        m_afterMessage();
}
