// The run's claim on its database through the run.
#include "claim/RunGuard.h"

#include "database/ClusterFailureMessage.h"
#include "database/DatabaseSession.h"

#include "core/Errors.h"

#include <QCoreApplication>
#include <QSysInfo>
#include <algorithm>

namespace {
// A question costs one round trip; every few seconds is nothing beside a run's thousands.
constexpr int LongestCheckIntervalMs = 5000;
} // namespace

RunGuard::RunGuard(DatabaseSession& session)
    : m_session(session), m_identity{QCoreApplication::applicationName(), QSysInfo::machineHostName()} {}

RunGuard::~RunGuard() {
    release();
}

std::optional<QString> RunGuard::take() {
    m_claim.reset();
    if (!m_enabled)
        return std::nullopt;
    QSqlDatabase& con = m_session.connection();
    const RunClaim::Mechanism mechanism = m_mechanism.value_or(RunClaim::mechanismFor(m_session.isClusterNode()));
    m_claim = std::make_unique<RunClaim>(con, m_identity, mechanism, m_boundSeconds);
    const RunClaim::Outcome outcome = m_claim->take();
    if (!outcome.taken) {
        m_claim.reset();
        return refusalMessage(outcome.holder);
    }
    m_sinceAsked.start();
    return std::nullopt;
}

int RunGuard::checkIntervalMs() const {
    return std::clamp(m_boundSeconds * 1000 / 3, 1, LongestCheckIntervalMs);
}

void RunGuard::keepBetweenOrders() {
    if (m_claim && m_sinceAsked.hasExpired(checkIntervalMs()))
        keep();
}

void RunGuard::keepAfterWait() {
    if (m_claim)
        keep();
}

void RunGuard::keep() {
    // The server fell silent under a statement and the client library dropped the connection:
    // the run ends with that time-out, not with a lost connection the question would meet.
    if (m_session.serverFellSilent())
        throw DatabaseError(m_session.silenceMessage());
    const qint64 silentMs = m_sinceAsked.elapsed();
    const ClaimCheck check = m_claim->check();
    if (check.held()) {
        m_sinceAsked.start();
        return;
    }
    // The question itself may have met the silence: the run ends with it all the same.
    if (m_session.serverFellSilent())
        throw DatabaseError(m_session.silenceMessage());
    // The server drops a connection idle past the bound (the claim set its wait_timeout), and
    // a claim row not renewed for as long may be taken: silence explains either.
    const bool silentPastBound = silentMs >= qint64(m_boundSeconds) * 1000;
    LossCause cause = LossCause::Unknown;
    if (silentPastBound)
        cause = LossCause::Silent;
    else if (check.state == ClaimCheck::State::ConnectionLost)
        cause = LossCause::ConnectionLost;
    else if (m_claim->mechanism() == RunClaim::Mechanism::ClaimTable)
        cause = LossCause::TakenOver;
    // Who has it now, when the connection still answers; a run that lost its connection
    // cannot ask.
    std::optional<RunHolder> holder;
    try {
        if (check.state != ClaimCheck::State::ConnectionLost && m_session.connection().isOpen())
            holder = m_claim->currentHolder();
    } catch (const DatabaseError&) {
    }
    release();
    QString message = lostMessage(cause, m_boundSeconds, holder);
    // On a cluster node a connection lost is the node gone: say what that means too.
    if (cause == LossCause::ConnectionLost && m_session.isClusterNode() && check.serverError != 0)
        message += QLatin1Char(' ') + clusterFailureMessage(check.serverError, check.serverText, true);
    if (m_onClaimLost)
        m_onClaimLost(message);
    throw ClaimLost(message);
}

void RunGuard::release() noexcept {
    if (!m_claim)
        return;
    try {
        m_claim->release();
    } catch (...) {
        // Let go by the server when the connection ends, or after the bound.
    }
    m_claim.reset();
}

QString RunGuard::refusalMessage(const RunHolder& holder) {
    return holder.refusalMessage() +
           QStringLiteral(" Esta geração não gravou nada: tente de novo quando aquela terminar.") +
           holder.claimDetails();
}

QString RunGuard::lostMessage(LossCause cause, int boundSeconds, const std::optional<RunHolder>& holder) {
    QString why;
    switch (cause) {
    case LossCause::Unknown:
        why = QStringLiteral("ficou mais de %1 segundos sem falar com o servidor (uma mensagem que ficou aberta, por "
                             "exemplo) ou perdeu a conexão")
                  .arg(boundSeconds);
        break;
    case LossCause::ConnectionLost:
        why = QStringLiteral("perdeu a conexão com o servidor (o servidor parou ou foi reiniciado, ou a rede caiu)");
        break;
    case LossCause::Silent:
        why = QStringLiteral("ficou mais de %1 segundos sem falar com o servidor (uma mensagem que ficou aberta, por "
                             "exemplo)")
                  .arg(boundSeconds);
        break;
    case LossCause::TakenOver:
        why = QStringLiteral("outra geração tomou a posse do banco antes do fim do prazo, porque o nó do cluster "
                             "desta geração esteve fora do cluster ou porque a posse foi liberada à mão");
        break;
    }
    QString message = QStringLiteral("Esta geração deixou de ser a única a gravar neste banco: %1, e outra geração "
                                     "pode ter começado. Ela parou sem gravar mais nada; os registros que já gravou "
                                     "ficam, e uma nova geração do período refaz os registros abertos.")
                          .arg(why);
    if (holder)
        message += QLatin1Char(' ') + holder->runningNowMessage();
    return message;
}
