// A run's database session: its connection and every statement of a run.
#include "database/DatabaseSession.h"

#include "database/CheckedQuery.h"
#include "database/ClusterNode.h"
#include "database/MysqlConnection.h"
#include "database/SessionModeStatement.h"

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
      con(QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), m_connectionName)) {
    m_watch.attach(con);
}

DatabaseSession::~DatabaseSession() {
    close();
    m_watch.detach();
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
    m_watch.reset(m_network.timeoutSeconds);
    m_serverConnection = {};
    applyConnectionSettings(con, settings);
}

bool DatabaseSession::open() {
    if (!m_refusal.isEmpty())
        return false;
    QElapsedTimer sent;
    sent.start();
    if (!con.open()) {
        m_watch.noteOpenFailure(con.lastError(), sent.elapsed());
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
    m_watch.setClusterNode(::isClusterNode(con));
    if (m_watch.isClusterNode()) {
        exec(Qaux, causalReadsStatement());
        Qaux.finish();
    }
    return true;
}

QString DatabaseSession::connectionFailure() const {
    if (m_watch.serverFellSilent())
        return m_watch.silenceMessage();
    return m_refusal.isEmpty() ? openFailure(con, m_network) : m_refusal;
}

DatabaseError DatabaseSession::failure(const QSqlError& error, const QElapsedTimer& sent) {
    m_watch.note(error, sent.elapsed(), m_inFlight.isEmpty() ? Query2.lastQuery() : m_inFlight);
    return m_watch.failure(error);
}

QSqlQuery& DatabaseSession::exec(QSqlQuery& query, const QString& sql) {
    const InFlight inFlight(m_inFlight, sql);
    // The road every statement of the connection takes, the claim's included.
    return execChecked(query, sql);
}

void DatabaseSession::lookup(const QString& sql, const std::function<void(QSqlQuery&)>& read) {
    Qaux.finish();
    const auto closeQaux = qScopeGuard([this] { Qaux.finish(); });
    // A multi-statement's later results fail inside `read`: still this statement.
    const InFlight inFlight(m_inFlight, sql);
    read(exec(Qaux, sql));
}
