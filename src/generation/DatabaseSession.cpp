// A run's database session: its connection and every statement of a run.
#include "DatabaseSession.h"

#include "ClusterNode.h"
#include "ConnectionLoss.h"
#include "MysqlConnection.h"
#include "RunObserver.h"
#include "RunWindow.h"
#include "ServerSilence.h"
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
    m_network = settings.network;
    m_refusal = connectionRefusal(settings);
    m_silence.clear();
    applyConnectionSettings(con, settings);
}

bool DatabaseSession::open() {
    if (!m_refusal.isEmpty())
        return false;
    QElapsedTimer sent;
    sent.start();
    if (!con.open()) {
        // A server that accepts the connection and then says nothing: its greeting is waited
        // for as any answer is.
        if (isServerSilence(con.lastError(), sent.elapsed(), m_network.timeoutSeconds))
            m_silence = serverSilenceMessage(m_network.timeoutSeconds);
        return false;
    }
    // Asked of the client library right away, before a statement can carry anything.
    m_refusal = unencryptedRefusal(con, m_network);
    if (!m_refusal.isEmpty()) {
        con.close();
        return false;
    }
    Query2 = QSqlQuery(con);
    Qaux = QSqlQuery(con);
    Qaux.setForwardOnly(true);
    // Before any other statement: on a server whose sql_mode reads the run's statements
    // otherwise, every one of them would fail.
    exec(Qaux, sessionModeStatement());
    Qaux.finish();
    // Asked once per connection: the run's claim goes by the same answer.
    m_clusterNode = ::isClusterNode(con);
    if (m_clusterNode) {
        exec(Qaux, causalReadsStatement());
        Qaux.finish();
    }
    return true;
}

QString DatabaseSession::connectionFailure() const {
    if (!m_silence.isEmpty())
        return m_silence;
    return m_refusal.isEmpty() ? openFailure(con, m_network) : m_refusal;
}

DatabaseError DatabaseSession::failure(const QSqlError& error, const QElapsedTimer& sent) {
    if (m_silence.isEmpty() && isServerSilence(error, sent.elapsed(), m_network.timeoutSeconds))
        m_silence = serverSilenceMessage(m_network.timeoutSeconds);
    // After the silence the connection is gone: whatever fails next fails for that reason.
    if (!m_silence.isEmpty() && isConnectionLoss(error))
        return DatabaseError(m_silence);
    return databaseError(error, m_clusterNode);
}

QSqlQuery& DatabaseSession::exec(QSqlQuery& query, const QString& sql) {
    QElapsedTimer sent;
    sent.start();
    if (!query.exec(sql))
        throw failure(query.lastError(), sent);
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
    if (!m_silence.isEmpty())
        throw DatabaseError(m_silence);
    const QString message = QStringLiteral("Erro na consulta SQL. ERRO: ") + failure;
    if (modo == QLatin1String("E"))
        m_observer->removalFailed(message);
    else
        m_observer->checkFailed(message);
    m_window.showMessage(message);
    if (m_afterMessage)
        m_afterMessage();
}
