// A database held through a row of quarvel_execucao.
#include "TableClaim.h"

#include "CheckedQuery.h"
#include "ConnectionLoss.h"
#include "SqlFailure.h"
#include "TransactionRetry.h"

#include <QSqlQuery>
#include <QThread>
#include <QUuid>
#include <QVariant>

namespace {
const int ErNoSuchTable = 1146;
const int ErLockDeadlock = 1213;

int serverError(const QSqlError& error) {
    return error.nativeErrorCode().toInt();
}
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
                          "  renovacao DATETIME NOT NULL\n"
                          ") ENGINE=InnoDB COMMENT='Quarvel Automatico: a geracao de comissoes que grava agora'");
}

std::optional<RunHolder> TableClaim::take() {
    // Two takes at once on one server wait for each other's row lock or fail one as a
    // deadlock; on two nodes Galera fails one at its commit (1213). Tried again, the loser
    // reads the winner's row and is refused with its holder named.
    TransactionRetry retry;
    bool created = false;
    for (;;) {
        const Attempt attempt = takeOnce();
        if (!attempt.failure.isValid())
            return attempt.holder;
        const int code = serverError(attempt.failure);
        if (code == ErNoSuchTable && !created) {
            createTable();
            created = true;
            continue;
        }
        if (retry.afterFailure(code) == TransactionRetry::Step::Fail) {
            if (code == ErLockDeadlock)
                return RunHolder(); // another run kept winning: refused, its holder unseen
            throw databaseError(attempt.failure);
        }
        QThread::msleep(static_cast<unsigned long>(retry.pause().count()));
    }
}

TableClaim::Attempt TableClaim::takeOnce() {
    Attempt attempt;
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    const auto failed = [&] {
        attempt.failure = query.lastError();
        QSqlQuery(m_db).exec(QStringLiteral("ROLLBACK"));
        return attempt;
    };
    if (!query.exec(QStringLiteral("START TRANSACTION")))
        return failed();
    // Each column is taken over only when the row's renewal is older than the bound; the
    // renewal is assigned last, so every condition reads the row's old one.
    const QString expired = QStringLiteral("renovacao < NOW() - INTERVAL %1 SECOND").arg(m_boundSeconds);
    QString takeOver;
    for (const char* column : {"token", "computador", "programa", "inicio", "renovacao"})
        takeOver += QStringLiteral("%2%1 = IF(%3, VALUES(%1), %1)")
                        .arg(QLatin1String(column), takeOver.isEmpty() ? QString() : QStringLiteral(", "), expired);
    if (!query.prepare(QStringLiteral("INSERT INTO quarvel_execucao (chave, token, computador, programa, inicio, "
                                      "renovacao) VALUES (1, ?, ?, ?, NOW(), NOW()) ON DUPLICATE KEY UPDATE ") +
                       takeOver))
        return failed();
    query.addBindValue(m_token);
    query.addBindValue(m_identity.computer);
    query.addBindValue(m_identity.program);
    if (!query.exec())
        return failed();
    // A locking read sees the latest committed row whatever the session's isolation level.
    if (!query.exec(QStringLiteral(
            "SELECT token, computador, programa, inicio FROM quarvel_execucao WHERE chave = 1 FOR UPDATE")))
        return failed();
    const bool found = query.next();
    RunHolder holder;
    const bool ours = found && query.value(0).toString() == m_token;
    if (found) {
        holder.computer = query.value(1).toString();
        holder.program = query.value(2).toString();
        holder.since = query.value(3).toDateTime();
    }
    query.finish();
    if (!query.exec(QStringLiteral("COMMIT")))
        return failed();
    if (!ours)
        attempt.holder = holder;
    return attempt;
}

bool TableClaim::runWithToken(QSqlQuery& query, const QString& sql) const {
    if (!query.prepare(sql))
        return false;
    query.addBindValue(m_token);
    return query.exec();
}

void TableClaim::createTable() {
    QSqlQuery query(m_db);
    if (query.exec(createStatement()))
        return;
    throw DatabaseError(
        QStringLiteral("O usuário do banco não pode criar a tabela quarvel_execucao, com que a geração de comissões "
                       "garante, num cluster, que só uma geração grave no banco por vez; nada foi gravado. Peça ao "
                       "administrador do banco que a crie com:\n%1;\nMensagem do servidor: %2")
            .arg(createStatement(), databaseError(query.lastError()).message()));
}

bool TableClaim::stillHeld() {
    QSqlQuery query(m_db);
    if (!runWithToken(query,
                      QStringLiteral("UPDATE quarvel_execucao SET renovacao = NOW() WHERE chave = 1 AND token = ?"))) {
        // A conflict on the row is another run taking it over: the claim is lost.
        if (isConnectionLoss(query.lastError()) || serverError(query.lastError()) == ErLockDeadlock)
            return false;
        throw databaseError(query.lastError());
    }
    if (query.numRowsAffected() > 0)
        return true;
    // A renewal within the same second changes nothing, and the server counts no row.
    QSqlQuery check(m_db);
    if (!runWithToken(check, QStringLiteral("SELECT COUNT(*) FROM quarvel_execucao WHERE chave = 1 AND token = ?"))) {
        if (isConnectionLoss(check.lastError()))
            return false;
        throw databaseError(check.lastError());
    }
    return check.next() && check.value(0).toInt() > 0;
}

void TableClaim::release() {
    QSqlQuery query(m_db);
    if (!runWithToken(query, QStringLiteral("DELETE FROM quarvel_execucao WHERE chave = 1 AND token = ?")) &&
        !isConnectionLoss(query.lastError()))
        throw databaseError(query.lastError());
}

std::optional<RunHolder> TableClaim::currentHolder() {
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT computador, programa, inicio FROM quarvel_execucao WHERE chave = 1 AND "
                                   "renovacao >= NOW() - INTERVAL %1 SECOND")
                        .arg(m_boundSeconds))) {
        if (serverError(query.lastError()) == ErNoSuchTable)
            return std::nullopt; // no run has ever held this database
        throw databaseError(query.lastError());
    }
    if (!query.next())
        return std::nullopt;
    RunHolder holder;
    holder.computer = query.value(0).toString();
    holder.program = query.value(1).toString();
    holder.since = query.value(2).toDateTime();
    return holder;
}
