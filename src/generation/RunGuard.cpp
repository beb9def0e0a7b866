// The run's claim on its database through the run.
#include "RunGuard.h"

#include "DatabaseSession.h"
#include "RunObserver.h"

#include "Errors.h"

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
    // Covers the ways out that never released the claim, an exception's unwinding included; after
    // keep() has let it go this does nothing.
    release();
}

// An empty result lets the run go on: the claim was taken, or the guard is disabled and m_claim
// stays null, which turns the later keep calls into no-ops.
std::optional<QString> RunGuard::take() {
    m_claim.reset();
    if (!m_enabled)
        return std::nullopt;
    QSqlDatabase& con = m_session.connection();
    // A mechanism set beforehand wins, but value_or() evaluates its argument first, so
    // isClusterNode() is called either way.
    const RunClaim::Mechanism mechanism = m_mechanism.value_or(
        m_session.isClusterNode() ? RunClaim::Mechanism::ClaimTable : RunClaim::Mechanism::ServerLock);
    m_claim = std::make_unique<RunClaim>(con, m_identity, mechanism, m_boundSeconds);
    const RunClaim::Outcome outcome = m_claim->take();
    if (!outcome.taken) {
        // Dropped on refusal, so that neither keep() nor release() acts on a claim this run does
        // not hold.
        m_claim.reset();
        return refusalMessage(outcome.holder);
    }
    m_sinceAsked.start();
    return std::nullopt;
}

int RunGuard::checkIntervalMs() const {
    // A third of the bound, kept between 1 ms and the longest interval: 9 seconds give 3000 ms, 60
    // seconds give 20000 cut to 5000.
    return std::clamp(m_boundSeconds * 1000 / 3, 1, LongestCheckIntervalMs);
}

void RunGuard::keepBetweenOrders() {
    if (m_claim && m_sinceAsked.hasExpired(checkIntervalMs()))
        keep();
}

// Asks at once, whatever the interval says, since a wait may have outlasted the bound.
void RunGuard::keepAfterWait() {
    if (m_claim)
        keep();
}

void RunGuard::keep() {
    // Restarted before the question, so the time its answer takes counts towards the next
    // interval.
    m_sinceAsked.start();
    if (m_claim->stillHeld())
        return;
    // Who has it now, when the connection still answers; a run that lost its connection
    // cannot ask.
    std::optional<RunHolder> holder;
    // The holder only enriches the message, so a DatabaseError here leaves it empty and the loss
    // is still reported. It must be asked before release() destroys m_claim.
    try {
        if (m_session.connection().isOpen())
            holder = m_claim->currentHolder();
    } catch (const DatabaseError&) {
    }
    release();
    const QString message = lostMessage(m_boundSeconds, holder);
    m_session.observer().claimLost(message);
    throw ClaimLost(message);
}

// Being noexcept, it has to swallow what the claim throws, or the program would terminate.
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
    return holder.refusalMessage() + QStringLiteral(" Esta geração não gravou nada: tente de novo quando aquela "
                                                    "terminar.");
}

QString RunGuard::lostMessage(int boundSeconds, const std::optional<RunHolder>& holder) {
    QString message =
        QStringLiteral("Esta geração deixou de ser a única a gravar neste banco: ficou mais de %1 segundos sem falar "
                       "com o servidor (uma mensagem que ficou aberta, por exemplo) ou perdeu a conexão, e outra "
                       "geração pode ter começado. Ela parou sem gravar mais nada; os registros que já gravou ficam, e "
                       "uma nova geração do período refaz os registros abertos.")
            .arg(boundSeconds);
    if (holder)
        message += QLatin1Char(' ') + holder->runningNowMessage();
    return message;
}
