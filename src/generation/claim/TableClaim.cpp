// A database held through a row of quarvel_execucao.
#include "claim/TableClaim.h"

#include "claim/ServerLockClaim.h"
#include "database/CheckedQuery.h"
#include "database/ClusterMembership.h"
#include "database/ClusterNode.h"
#include "database/ConnectionLoss.h"
#include "database/TransactionRetry.h"

#include <QScopeGuard>
#include <QSqlQuery>
#include <QThread>
#include <QUuid>
#include <QVariant>

namespace {
const int ErNoSuchTable = 1146;
const int ErBadField = 1054;
const int ErDuplicateField = 1060;
const int ErLockDeadlock = 1213;

int serverError(const QSqlError& error) {
    return error.nativeErrorCode().toInt();
}

// A token as this program writes it; anything else in the row is never put into a statement.
// Plain string work, as everything the take does: it runs on the run's helper thread, where a
// regular expression's per-thread state crashed the Windows build when the thread ended.
bool isToken(const QString& text) {
    if (text.size() != 32)
        return false;
    for (const QChar c : text) {
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')))
            return false;
    }
    return true;
}

// A member's UUID as the cluster writes it, 36 characters of hexadecimal digits and dashes.
bool isUuid(const QString& text) {
    if (text.size() != 36)
        return false;
    for (const QChar c : text) {
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F') || c == u'-'))
            return false;
    }
    return true;
}

// The width of the text columns the node is written into, as created.
constexpr int TextColumnWidth = 255;
} // namespace

TableClaim::TableClaim(QSqlDatabase& db, const RunIdentity& identity, int boundSeconds)
    : m_db(db), m_identity(identity), m_boundSeconds(boundSeconds),
      m_token(QUuid::createUuid().toString(QUuid::Id128)) {
    // The columns' widths: a value that does not fit would fail the take on a strict server.
    m_identity.computer.truncate(255);
    m_identity.program.truncate(64);
}

QString TableClaim::createStatement() {
    // One row at most (chave = 1), with a primary key as Galera needs to certify its writes;
    // the times are the server's, so that every node and computer compares them alike.
    return QStringLiteral("CREATE TABLE IF NOT EXISTS quarvel_execucao (\n"
                          "  chave TINYINT UNSIGNED NOT NULL PRIMARY KEY,\n"
                          "  token CHAR(32) NOT NULL,\n"
                          "  computador VARCHAR(255) NOT NULL,\n"
                          "  programa VARCHAR(64) NOT NULL,\n"
                          "  inicio DATETIME NOT NULL,\n"
                          "  renovacao DATETIME NOT NULL,\n"
                          "  no_cluster VARCHAR(255) NOT NULL DEFAULT '',\n"
                          "  conexao BIGINT UNSIGNED NOT NULL DEFAULT 0,\n"
                          "  no_membro VARCHAR(255) NOT NULL DEFAULT ''\n"
                          ") ENGINE=InnoDB COMMENT='Quarvel Automatico: a geracao de comissoes que grava agora'");
}

QString TableClaim::upgradeStatement() {
    return QStringLiteral("ALTER TABLE quarvel_execucao ADD COLUMN no_cluster VARCHAR(255) NOT NULL DEFAULT '', "
                          "ADD COLUMN conexao BIGINT UNSIGNED NOT NULL DEFAULT 0");
}

QString TableClaim::memberUpgradeStatement() {
    return QStringLiteral("ALTER TABLE quarvel_execucao ADD COLUMN no_membro VARCHAR(255) NOT NULL DEFAULT ''");
}

std::optional<RunHolder> TableClaim::take() {
    readMembers();
    lockNode();
    // A run refused, or one whose take failed, leaves the node's lock to the holder.
    auto unlockUnlessTaken = qScopeGuard([this] { unlockNode(); });
    // Two takes at once on one server wait for each other's row lock or fail one as a
    // deadlock; on two nodes Galera fails one at its commit (1213). Tried again, the loser
    // reads the winner's row and is refused with its holder named.
    TransactionRetry retry;
    bool created = false;
    bool upgraded = false;
    for (;;) {
        const Attempt attempt = takeOnce();
        if (!attempt.failure.isValid()) {
            if (!attempt.holder)
                unlockUnlessTaken.dismiss();
            return attempt.holder;
        }
        const int code = serverError(attempt.failure);
        if (code == ErNoSuchTable && !created) {
            createTable();
            created = true;
            continue;
        }
        if (code == ErBadField && !upgraded) {
            upgradeTable();
            upgraded = true;
            continue;
        }
        if (retry.afterFailure(code) == TransactionRetry::Step::Fail) {
            if (code == ErLockDeadlock)
                return RunHolder(); // another run kept winning: refused, its holder unseen
            throw statementFailure(m_db, attempt.failure);
        }
        QThread::msleep(static_cast<unsigned long>(retry.pause().count()));
    }
}

void TableClaim::readMembers() {
    if (m_membersRead)
        return;
    // The membership is the node's own view, with nothing to wait for: a causal read would
    // wait on a node without quorum until the lock wait time-out, instead of failing at once.
    QSqlQuery query(m_db);
    const bool causal = tryExec(query, QStringLiteral("SET @quarvel_sync_wait = @@SESSION.wsrep_sync_wait")) &&
                        tryExec(query, syncWaitStatement(QStringLiteral("0")));
    const auto restore = qScopeGuard([&] {
        if (causal)
            tryExec(query, syncWaitStatement(QStringLiteral("@quarvel_sync_wait")));
    });
    m_membership = readClusterMembership(m_db);
    if (m_membership.members == ClusterMembership::Members::NotAllowed)
        m_membersGrant = clusterMembersGrant(m_db);
    m_membersRead = true;
}

void TableClaim::lockNode() {
    // Only a node that can be named lets another run find the lock there again.
    if ((m_membership.ownAddress.isEmpty() && m_membership.ownUuid.isEmpty()) || m_nodeLockConnection != 0)
        return;
    // Some releases refuse the lock on a cluster node: the holder's end is then known only by
    // its node's leaving, or by the bound.
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    if (tryExec(query, QStringLiteral("SELECT GET_LOCK(%1, 0), CONNECTION_ID()").arg(ServerLockClaim::lockName())) &&
        query.next() && query.value(0).toInt() == 1)
        m_nodeLockConnection = query.value(1).toLongLong();
}

void TableClaim::unlockNode() {
    if (m_nodeLockConnection == 0)
        return;
    m_nodeLockConnection = 0;
    QSqlQuery release(m_db);
    tryExec(release, QStringLiteral("SELECT RELEASE_LOCK(%1)").arg(ServerLockClaim::lockName()));
}

bool TableClaim::holderConnectionAlive(qint64 connectionId) {
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    if (!tryExec(query, QStringLiteral("SELECT IS_USED_LOCK(%1)").arg(ServerLockClaim::lockName())) || !query.next())
        return true; // not known: the holder keeps the database
    return !query.value(0).isNull() && query.value(0).toLongLong() == connectionId;
}

RunHolder::NodeState TableClaim::nodeStateOf(RunHolder& holder, qint64 connectionId) {
    using State = RunHolder::NodeState;
    const ClusterMembership& cluster = m_membership;
    if (!cluster.isCluster())
        return State::Unknown;
    const bool atOwnAddress = cluster.listsAddress(holder.node) && holder.node == cluster.ownAddress;
    if (!holder.nodeUuid.isEmpty() && !cluster.ownUuid.isEmpty()) {
        // This very node, since it last started: the holder's connection to it tells.
        if (holder.nodeUuid == cluster.ownUuid)
            return connectionId > 0 && !holderConnectionAlive(connectionId) ? State::HolderEnded : State::InCluster;
        // This node's address, but another life of it: the holder ended with the one before.
        if (atOwnAddress)
            return State::Restarted;
    }
    if (!holder.nodeUuid.isEmpty() && cluster.members == ClusterMembership::Members::Read) {
        if (cluster.memberUuids.contains(holder.nodeUuid))
            return State::InCluster;
        return cluster.listsAddress(holder.node) ? State::Restarted : State::NotInCluster;
    }
    // By the address alone, where the members list addresses: a row of an earlier version, or
    // a user that may not read the members' UUIDs.
    if (!holder.node.isEmpty() && !cluster.addressesUnnamed()) {
        if (!cluster.listsAddress(holder.node))
            return State::NotInCluster;
        if (atOwnAddress && connectionId > 0 && !holderConnectionAlive(connectionId))
            return State::HolderEnded;
        return State::InCluster;
    }
    if (!holder.nodeUuid.isEmpty() && cluster.members == ClusterMembership::Members::NotAllowed) {
        holder.membersGrant = m_membersGrant;
        return State::MembersUnreadable;
    }
    return State::Unknown;
}

QString TableClaim::endedHolderToken() {
    if (m_shape == Shape::Bare || !m_membership.isCluster())
        return {};
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    // A table not there yet, or of an older program, shows in the take itself.
    if (!tryExec(query,
                 QStringLiteral("SELECT token, %1 FROM quarvel_execucao WHERE chave = 1").arg(holderColumns())) ||
        !query.next())
        return {};
    const QString token = query.value(0).toString();
    qint64 connectionId = 0;
    RunHolder holder = holderAt(query, connectionId);
    query.finish();
    if (!isToken(token) || token == m_token)
        return {};
    switch (nodeStateOf(holder, connectionId)) {
    case RunHolder::NodeState::NotInCluster:
    case RunHolder::NodeState::HolderEnded:
    case RunHolder::NodeState::Restarted:
        return token;
    default:
        return {};
    }
}

QString TableClaim::holderColumns() const {
    QString node;
    switch (m_shape) {
    case Shape::Bare:
        node = QStringLiteral("'', 0, ''");
        break;
    case Shape::Addressed:
        node = QStringLiteral("no_cluster, conexao, ''");
        break;
    case Shape::Full:
        node = QStringLiteral("no_cluster, conexao, no_membro");
        break;
    }
    return QStringLiteral("computador, programa, inicio, renovacao, renovacao + INTERVAL %1 SECOND, %2")
        .arg(m_boundSeconds)
        .arg(node);
}

RunHolder TableClaim::holderAt(const QSqlQuery& query, qint64& connectionId) const {
    RunHolder holder;
    holder.computer = query.value(1).toString();
    holder.program = query.value(2).toString();
    holder.since = query.value(3).toDateTime();
    holder.renewed = query.value(4).toDateTime();
    holder.expiresBy = query.value(5).toDateTime();
    holder.node = query.value(6).toString();
    // A connection of its node, not of the one the reader is on: not named to the operator.
    connectionId = query.value(7).toLongLong();
    // "token uuid name", trusted only when written by the run whose token the row carries.
    const QString member = query.value(8).toString();
    const QString token = query.value(0).toString();
    if (member.size() > token.size() + 1 && member.startsWith(token + u' ')) {
        const QString rest = member.mid(token.size() + 1);
        const QString uuid = rest.section(u' ', 0, 0);
        if (isUuid(uuid)) {
            holder.nodeUuid = uuid.toLower();
            holder.nodeName = rest.section(u' ', 1);
        }
    }
    return holder;
}

QString TableClaim::memberText() const {
    if (!isUuid(m_membership.ownUuid))
        return {};
    return (m_token + u' ' + m_membership.ownUuid.toLower() + u' ' + m_membership.ownName).left(TextColumnWidth);
}

QString TableClaim::takeStatement(const QString& ended) const {
    // Each column is taken over only when the row's renewal is older than the bound or its
    // holder has ended. The server assigns the columns from left to right, each condition
    // reading the columns already assigned: the token and the renewal, which the condition
    // reads, come last, the token's condition still reading the old row; the renewal then
    // follows the token, which is this run's only when it has just been taken over.
    QString free = QStringLiteral("renovacao < NOW() - INTERVAL %1 SECOND").arg(m_boundSeconds);
    if (!ended.isEmpty())
        free = QStringLiteral("(%1 OR token = '%2')").arg(free, ended);
    QStringList columns{QStringLiteral("computador"), QStringLiteral("programa"), QStringLiteral("inicio")};
    if (m_shape != Shape::Bare)
        columns << QStringLiteral("no_cluster") << QStringLiteral("conexao");
    if (m_shape == Shape::Full)
        columns << QStringLiteral("no_membro");
    columns << QStringLiteral("token");
    QStringList takeOver;
    for (const QString& column : columns)
        takeOver << QStringLiteral("%1 = IF(%2, VALUES(%1), %1)").arg(column, free);
    takeOver << QStringLiteral("renovacao = IF(token = VALUES(token), VALUES(renovacao), renovacao)");
    QString insert =
        QStringLiteral("INSERT INTO quarvel_execucao (chave, token, computador, programa, inicio, renovacao");
    QString values = QStringLiteral("VALUES (1, ?, ?, ?, NOW(), NOW()");
    if (m_shape != Shape::Bare) {
        insert += QStringLiteral(", no_cluster, conexao");
        values += QStringLiteral(", COALESCE(?, ''), ?");
    }
    if (m_shape == Shape::Full) {
        insert += QStringLiteral(", no_membro");
        values += QStringLiteral(", COALESCE(?, '')");
    }
    insert += QStringLiteral(") ") + values + u')';
    return insert + QStringLiteral(" ON DUPLICATE KEY UPDATE ") + takeOver.join(QStringLiteral(", "));
}

void TableClaim::bindTakeValues(QSqlQuery& query) const {
    query.addBindValue(m_token);
    query.addBindValue(m_identity.computer);
    query.addBindValue(m_identity.program);
    if (m_shape != Shape::Bare) {
        query.addBindValue(m_membership.ownAddress); // unknown: bound as NULL, written as ''
        query.addBindValue(m_nodeLockConnection);
    }
    if (m_shape == Shape::Full)
        query.addBindValue(memberText());
}

TableClaim::Attempt TableClaim::takeOnce() {
    Attempt attempt;
    // Read before the transaction: whether the row's holder has ended is the cluster's word
    // and the node's lock, not the row's; the transaction takes the row over only while it
    // still carries that holder's token.
    const QString ended = endedHolderToken();
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    const auto failed = [&] {
        attempt.failure = query.lastError();
        QSqlQuery rollback(m_db);
        tryExec(rollback, QStringLiteral("ROLLBACK"));
        return attempt;
    };
    if (!tryExec(query, QStringLiteral("START TRANSACTION")))
        return failed();
    if (!query.prepare(takeStatement(ended)))
        return failed();
    bindTakeValues(query);
    if (!tryExec(query))
        return failed();
    // A locking read sees the latest committed row whatever the session's isolation level.
    if (!tryExec(
            query,
            QStringLiteral("SELECT token, %1 FROM quarvel_execucao WHERE chave = 1 FOR UPDATE").arg(holderColumns())))
        return failed();
    const bool found = query.next();
    const bool ours = found && query.value(0).toString() == m_token;
    RunHolder holder;
    qint64 connectionId = 0;
    if (found && !ours)
        holder = holderAt(query, connectionId);
    query.finish();
    if (!tryExec(query, QStringLiteral("COMMIT")))
        return failed();
    if (!ours) {
        holder.nodeState = nodeStateOf(holder, connectionId);
        attempt.holder = holder;
    }
    return attempt;
}

bool TableClaim::runWithToken(QSqlQuery& query, const QString& sql) const {
    if (!query.prepare(sql))
        return false;
    query.addBindValue(m_token);
    return tryExec(query);
}

void TableClaim::createTable() {
    QSqlQuery query(m_db);
    if (tryExec(query, createStatement()))
        return;
    throw DatabaseError(
        QStringLiteral("O usuário do banco não pode criar a tabela quarvel_execucao, com que a geração de comissões "
                       "garante, num cluster, que só uma geração grave no banco por vez; nada foi gravado. Peça ao "
                       "administrador do banco que a crie com:\n%1;\nMensagem do servidor: %2")
            .arg(createStatement(), statementFailure(query).message()));
}

void TableClaim::upgradeTable() {
    readShape();
    if (m_shape == Shape::Bare && addColumns(upgradeStatement()))
        m_shape = Shape::Addressed;
    if (m_shape == Shape::Addressed && addColumns(memberUpgradeStatement()))
        m_shape = Shape::Full;
}

bool TableClaim::addColumns(const QString& statement) {
    QSqlQuery query(m_db);
    if (tryExec(query, statement) || serverError(query.lastError()) == ErDuplicateField)
        return true; // added now, or by another run a moment ago
    if (isConnectionLoss(query.lastError()))
        throw statementFailure(query);
    return false;
}

void TableClaim::readShape() {
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    execChecked(query, QStringLiteral("SELECT LOWER(column_name) FROM information_schema.columns WHERE "
                                      "table_schema = DATABASE() AND table_name = 'quarvel_execucao'"));
    QStringList columns;
    while (query.next())
        columns << query.value(0).toString();
    if (!columns.contains(QLatin1String("no_cluster")) || !columns.contains(QLatin1String("conexao")))
        m_shape = Shape::Bare;
    else if (!columns.contains(QLatin1String("no_membro")))
        m_shape = Shape::Addressed;
    else
        m_shape = Shape::Full;
}

ClaimCheck TableClaim::check() {
    QSqlQuery query(m_db);
    ClaimCheck result;
    if (!runWithToken(query,
                      QStringLiteral("UPDATE quarvel_execucao SET renovacao = NOW() WHERE chave = 1 AND token = ?"))) {
        if (isConnectionLoss(query.lastError()))
            return connectionLostCheck(query.lastError());
        // A conflict on the row is another run taking it over: the claim is lost.
        if (serverError(query.lastError()) == ErLockDeadlock) {
            result.state = ClaimCheck::State::NotOurs;
            return result;
        }
        throw statementFailure(query);
    }
    if (query.numRowsAffected() > 0)
        return result;
    // A renewal within the same second changes nothing, and the server counts no row.
    QSqlQuery count(m_db);
    if (!runWithToken(count, QStringLiteral("SELECT COUNT(*) FROM quarvel_execucao WHERE chave = 1 AND token = ?"))) {
        if (isConnectionLoss(count.lastError()))
            return connectionLostCheck(count.lastError());
        throw statementFailure(count);
    }
    if (!count.next() || count.value(0).toInt() == 0)
        result.state = ClaimCheck::State::NotOurs;
    return result;
}

void TableClaim::release() {
    const auto unlock = qScopeGuard([this] { unlockNode(); });
    QSqlQuery query(m_db);
    if (!runWithToken(query, QStringLiteral("DELETE FROM quarvel_execucao WHERE chave = 1 AND token = ?")) &&
        !isConnectionLoss(query.lastError()))
        throw statementFailure(query);
}

std::optional<RunHolder> TableClaim::currentHolder() {
    readMembers();
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    const QString sql = QStringLiteral("SELECT token, %1 FROM quarvel_execucao WHERE chave = 1 AND renovacao >= "
                                       "NOW() - INTERVAL %2 SECOND");
    bool read = tryExec(query, sql.arg(holderColumns()).arg(m_boundSeconds));
    if (!read && serverError(query.lastError()) == ErBadField) {
        // A table of an older program, read as it is: its holder's node known as far as its columns tell.
        const Shape before = m_shape;
        readShape();
        if (m_shape != before)
            read = tryExec(query, sql.arg(holderColumns()).arg(m_boundSeconds));
    }
    if (!read) {
        if (serverError(query.lastError()) == ErNoSuchTable)
            return std::nullopt; // no run has ever held this database
        throw statementFailure(query);
    }
    if (!query.next())
        return std::nullopt;
    qint64 connectionId = 0;
    RunHolder holder = holderAt(query, connectionId);
    query.finish();
    holder.nodeState = nodeStateOf(holder, connectionId);
    return holder;
}
