// The end, on the server, of a connection the run gave up on.
#include "database/ServerStatementStop.h"

#include "database/MysqlConnection.h"
#include "database/SqlFailure.h"

#include <QAtomicInt>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QVariant>

namespace {
// ER_NO_SUCH_THREAD: the connection ended between the look and the kill.
constexpr int NoSuchThread = 1094;
// Between two looks at the process list while the killed connection ends.
constexpr unsigned long PollIntervalMs = 50;

// Qt keeps connections in one registry for the whole process, and adding a name already there
// replaces the connection that holds it. The atomic counter gives each call its own number
// (quarvel_stop0, quarvel_stop1, ...), from whatever thread; relaxed order is enough because
// nothing but the number is shared.
QString uniqueConnectionName() {
    static QAtomicInt counter;
    return QStringLiteral("quarvel_stop%1").arg(counter.fetchAndAddRelaxed(1));
}

QString secondsText(int seconds) {
    return seconds == 1 ? QStringLiteral("1 segundo") : QStringLiteral("%1 segundos").arg(seconds);
}
} // namespace

// True just for the results that establish the connection's end. StillEnding is false although its
// KILL was accepted: the server still listed the connection when the wait ran out.
bool ServerStatementStop::Outcome::connectionGone() const {
    return result == Result::Stopped || result == Result::StoppedIdle || result == Result::AlreadyGone;
}

// `cut` is the operator's wording for the interrupted statement, set in mid-sentence. Texts and id
// go through a single arg() call, which replaces all places in one pass, so a "%2" inside `cut` or
// `failure` stays as it is.
QString ServerStatementStop::Outcome::message(const QString& cut) const {
    const QString id = QString::number(connectionId);
    switch (result) {
    case Result::Stopped:
        return QStringLiteral("a geração encerrou %1, que o servidor ainda executava (conexão %2, KILL CONNECTION): o "
                              "servidor desfez o que ela não tinha confirmado (COMMIT), nada mais dela será gravado, e "
                              "a posse do banco desta geração acabou com a conexão")
            .arg(cut, id);
    case Result::StoppedIdle:
        return QStringLiteral("a conexão %2 da geração ainda estava aberta no servidor, sem comando em execução (%1 já "
                              "tinha terminado lá, ou não chegou a ele); a geração a encerrou (KILL CONNECTION), e a "
                              "posse do banco desta geração acabou com ela")
            .arg(cut, id);
    case Result::AlreadyGone:
        return QStringLiteral("a conexão %1 da geração já não estava no servidor: nada dela segue rodando lá").arg(id);
    case Result::StillEnding:
        return QStringLiteral("a geração encerrou a conexão %2 (KILL CONNECTION), que executava %1, mas depois de %3 o "
                              "servidor ainda a terminava (desfazendo a transação em andamento, por exemplo): nada "
                              "mais dela será gravado, mas uma nova geração pode ser recusada até que ele termine")
            .arg(cut, id, secondsText(waitedSeconds));
    case Result::NotOurs:
    case Result::Failed:
        break;
    }
    return QStringLiteral("a geração não conseguiu encerrar no servidor %1 (conexão %2): %3. O servidor pode seguir "
                          "executando-a até o fim, e até lá essa conexão mantém a posse do banco e uma nova geração é "
                          "recusada; para liberar o banco antes, encerre no servidor a conexão %2 (KILL %2)")
        .arg(cut, id, failure);
}

ServerStatementStop::ServerStatementStop(const ConnectionSettings& settings) : m_settings(settings) {
    // Never longer than a few seconds: the run reports after the stop, and a server that
    // cannot be reached is not reached by waiting longer. A connection without a limit (the
    // test fixtures') gets the longest.
    NetworkSettings& network = m_settings.network;
    // Changes this object's own copy of the settings, not the caller's. Zero or less becomes
    // LongestWaitSeconds, a larger limit is cut to it, and a smaller one is kept.
    network.timeoutSeconds =
        network.timeoutSeconds > 0 ? qMin(network.timeoutSeconds, LongestWaitSeconds) : LongestWaitSeconds;
}

// Does its work over a second connection, opened and removed within the call. When the id is
// unknown or open() fails, just `failure` is filled and `result` keeps its initial value.
ServerStatementStop::Outcome ServerStatementStop::stop(const Target& target) {
    Outcome outcome;
    outcome.connectionId = target.id;
    if (target.id <= 0) {
        outcome.failure = QStringLiteral("o número da conexão da geração não é conhecido");
        return outcome;
    }
    const QString name = uniqueConnectionName();
    {
        QSqlDatabase db = addMysqlConnection(name, m_settings);
        if (db.open())
            outcome = stopOn(db, target);
        else
            outcome.failure = QStringLiteral("sem conexão para isso: ") + openFailure(db, m_settings.network);
        db.close();
    }
    // The block above has ended, so `db` is destroyed, and the query of stopOn() went before it.
    // Qt requires this: removing a connection while a handle or query still uses it draws a
    // warning and leaves them unusable.
    QSqlDatabase::removeDatabase(name);
    // stopOn() returns a fresh Outcome that replaced the one holding the id, so it is set again
    // for message().
    outcome.connectionId = target.id;
    return outcome;
}

// Runs after an accepted KILL and repeats the look until the row disappears, a look fails or the
// time is up. `outcome.serverStatement` must already be filled, since it decides between Stopped
// and StoppedIdle.
void ServerStatementStop::waitUntilGone(QSqlQuery& query, const QString& id, Outcome& outcome) {
    // The killed connection ends at the server's next look at it: a lock wait or a SLEEP at
    // once, a large transaction only once it is rolled back.
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        if (!query.exec(QStringLiteral("select count(*) from information_schema.processlist where id = ") + id) ||
            !query.next()) {
            outcome.failure =
                QStringLiteral("depois de KILL CONNECTION %1, o servidor não disse se ela acabou: ").arg(id) +
                databaseError(query.lastError()).message();
            return;
        }
        const bool gone = query.value(0).toLongLong() == 0;
        query.finish();
        if (gone) {
            outcome.result = outcome.serverStatement.isEmpty() ? Result::StoppedIdle : Result::Stopped;
            return;
        }
        // Tested after the look, so at least one look is made whatever the limit. The limit is not
        // exact: a look under way or a pause can carry the wait past it.
        if (waited.hasExpired(qint64(LongestWaitSeconds) * 1000)) {
            outcome.result = Result::StillEnding;
            outcome.waitedSeconds = LongestWaitSeconds;
            return;
        }
        QThread::msleep(PollIntervalMs);
    }
}

// Looks the connection up, checks that it is the run's, and only then kills it.
ServerStatementStop::Outcome ServerStatementStop::stopOn(QSqlDatabase& db, const Target& target) {
    Outcome outcome;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    const QString id = QString::number(target.id);
    // A user sees its own connections in the process list whatever its privileges.
    if (!query.exec(QStringLiteral("select user, host, command, info from information_schema.processlist where id = ") +
                    id)) {
        outcome.failure = databaseError(query.lastError()).message();
        return outcome;
    }
    if (!query.next()) {
        outcome.result = Result::AlreadyGone;
        return outcome;
    }
    const QString user = query.value(0).toString();
    const QString host = query.value(1).toString();
    const QString command = query.value(2).toString();
    const QVariant info = query.value(3);
    query.finish();
    // An id is unique only within one server, so the same number elsewhere may be someone else's
    // session. User and host must both match; with no host known, the user alone decides.
    if (user != m_settings.user || (!target.host.isEmpty() && host != target.host)) {
        outcome.result = Result::NotOurs;
        outcome.failure = QStringLiteral("no servidor alcançado agora, a conexão %1 é de %2 em %3, e a da geração era "
                                         "de %4 em %5: pode ser outro servidor (um proxy ou outro nó do cluster), e "
                                         "nada foi encerrado")
                              .arg(id, user, host, m_settings.user, target.host);
        return outcome;
    }
    // Must be read before the KILL, while the row still shows the statement. A sleeping connection
    // or a NULL info leaves the text empty, which later reads as StoppedIdle.
    if (command != QLatin1String("Sleep") && !info.isNull())
        outcome.serverStatement = info.toString();
    if (!query.exec(QStringLiteral("KILL CONNECTION ") + id)) {
        if (query.lastError().nativeErrorCode().toInt() == NoSuchThread) {
            outcome.result = Result::AlreadyGone;
            // The connection ended by itself, so the statement seen a moment ago was not stopped
            // by this KILL.
            outcome.serverStatement.clear();
        } else {
            outcome.failure = QStringLiteral("o servidor recusou KILL CONNECTION %1: ").arg(id) +
                              databaseError(query.lastError()).message();
        }
        return outcome;
    }
    // KILL returns once the connection is marked, not once it has ended, hence the wait.
    waitUntilGone(query, id, outcome);
    return outcome;
}
