// A run's database session: its connection and every statement of a run.
#include "database/DatabaseSession.h"

#include "database/ClusterNode.h"
#include "database/ConnectionLoss.h"
#include "database/MysqlConnection.h"
#include "database/ServerSilence.h"
#include "database/SessionModeStatement.h"
#include "database/SqlFailure.h"

#include "core/Errors.h"

#include <QAtomicInt>
#include <QScopeGuard>
#include <QSqlError>

namespace {
QString uniqueConnectionName() {
    static QAtomicInt counter;
    return QStringLiteral("con%1").arg(counter.fetchAndAddRelaxed(1));
}

// The connection's own id and the address the server sees it from, in one round trip.
const QString ServerConnectionStatement =
    QStringLiteral("select connection_id(), host from information_schema.processlist where id = connection_id()");
} // namespace

class DatabaseSession::InFlight {
public:
    InFlight(QString& slot, const QString& sql) : m_slot(slot), m_previous(slot) { m_slot = sql; }
    ~InFlight() { m_slot = m_previous; }
    InFlight(const InFlight&) = delete;
    InFlight& operator=(const InFlight&) = delete;

private:
    QString& m_slot;
    QString m_previous;
};

DatabaseSession::DatabaseSession()
    : m_connectionName(uniqueConnectionName()),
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
    m_settings = settings;
    m_network = settings.network;
    m_refusal = connectionRefusal(settings);
    m_silence.clear();
    m_serverConnection = {};
    m_abandoned = false;
    m_abandonedStatement.clear();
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
    // Read while the connection answers: once the run has given up on it, only its id lets
    // a second connection end its work on the server.
    exec(Qaux, ServerConnectionStatement);
    if (Qaux.next())
        m_serverConnection = {Qaux.value(0).toLongLong(), Qaux.value(1).toString()};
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
    if (!m_abandoned && (isLostWhileWaiting(error) || !m_silence.isEmpty())) {
        m_abandoned = true;
        m_abandonedStatement = m_inFlight.isEmpty() ? Query2.lastQuery() : m_inFlight;
    }
    // After the silence the connection is gone: whatever fails next fails for that reason.
    if (!m_silence.isEmpty() && isConnectionLoss(error))
        return DatabaseError(m_silence);
    return databaseError(error, m_clusterNode);
}

QSqlQuery& DatabaseSession::exec(QSqlQuery& query, const QString& sql) {
    const InFlight inFlight(m_inFlight, sql);
    QElapsedTimer sent;
    sent.start();
    if (!query.exec(sql))
        throw failure(query.lastError(), sent);
    return query;
}

void DatabaseSession::lookup(const QString& sql, const std::function<void(QSqlQuery&)>& read) {
    Qaux.finish();
    const auto closeQaux = qScopeGuard([this] { Qaux.finish(); });
    // A multi-statement's later results fail inside `read`: still this statement.
    const InFlight inFlight(m_inFlight, sql);
    read(exec(Qaux, sql));
}
