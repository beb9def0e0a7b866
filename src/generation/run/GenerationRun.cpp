// The generation run: connect with the front end's values, select the period's orders, walk them
// with the progress bar, pay each order's commissions, then close the window.
#include "run/GenerationRun.h"

#include "run/HelperThread.h"
#include "run/RunConnection.h"
#include "run/RunObserver.h"
#include "run/RunWindow.h"
#include "statements/OrderStatement.h"
#include "statements/StatementPurpose.h"

#include "core/Errors.h"
#include "core/FailureMessage.h"

#include <QScopeGuard>
#include <QSqlQuery>

GenerationRun::GenerationRun(RunWindow& window)
    : m_window(window), m_observer(&RunObserver::none()), m_clock([] { return QDate::currentDate(); }),
      m_statements(m_session, window), m_guard(m_session), m_databaseWriter(m_statements),
      m_previewWriter(m_statements), m_walk(window, m_statements, m_guard, m_clock, m_databaseWriter),
      m_batches(m_walk, m_session, window) {
    // A message box may have stayed open for hours: another run may have the database now.
    m_statements.setAfterMessage([this] { m_guard.keepAfterWait(); });
    // What the order wrote before the failure is committed, and told, before the failure is.
    m_statements.setBeforeMessage([this](const ShownFailure& failure) {
        m_walk.writer().beforeWait();
        failure.tellTo(*m_observer);
    });
    m_guard.setOnClaimLost([this](const QString& message) { m_observer->claimLost(message); });
}

void GenerationRun::setObserver(RunObserver& observer) {
    m_observer = &observer;
    m_databaseWriter.setObserver(observer);
    m_previewWriter.setObserver(observer);
    m_walk.setObserver(observer);
    m_batches.setObserver(observer);
}

void GenerationRun::setPreview(bool preview) {
    RunRecordWriter& writer = preview ? static_cast<RunRecordWriter&>(m_previewWriter) : m_databaseWriter;
    m_guard.setEnabled(!preview);
    m_walk.setWriter(writer);
    m_batches.setWriter(writer);
}

bool GenerationRun::prepareConnection(const RunConnection& connection) {
    m_orders.detach();
    m_walk.detach();
    if (!connection.port.isNumber()) {
        m_session.close();
        return false;
    }
    m_session.prepare(connection.settings);
    return true;
}

bool GenerationRun::openConnection() {
    if (!m_session.open())
        return false;
    m_orders.attach(m_session.connection());
    m_walk.attach();
    m_storedAmounts = StoredAmounts::read(m_session);
    return true;
}

void GenerationRun::ProcessaPedidos() {
    // However the run ends, the next one may have the database: let go once the end is told.
    const auto release = qScopeGuard([this] { m_guard.release(); });
    std::exception_ptr failure;
    RunEnding ending;
    try {
        ending = walkThePeriod();
    } catch (...) {
        failure = std::current_exception();
        ending = endingOfFailure(failure);
    }
    m_ending = ending;
    if (ending.outcome != RunEnding::Outcome::NotRun)
        m_observer->runEnded(ending);
    if (failure)
        std::rethrow_exception(failure);
}

RunEnding GenerationRun::walkThePeriod() {
    using Outcome = RunEnding::Outcome;
    const RunConnection connection = m_window.connection();
    if (connection.settings.host.isEmpty())
        return {};
    m_observer->runStarted(m_window.baseDate().since(), m_window.movementType());
    // Records the table could not hold as typed: the run does not even connect.
    const QString refusal = m_window.valuesRefusal();
    if (!refusal.isEmpty())
        return RunEnding::of(Outcome::Stopped, refusal, refusal);
    // Any failure to connect ends the run without a word: an unattended machine whose server
    // is down must not fill the screen with messages.
    if (!prepareConnection(connection)) {
        const QString reason = QStringLiteral("a porta \"%1\" não é um número inteiro").arg(connection.port.text());
        m_observer->connectionFailed(reason);
        return RunEnding::of(Outcome::NotConnected, reason);
    }
    if (std::optional<RunEnding> notConnected = selectOrders())
        return *notConnected;
    walkOrders();
    return RunEnding::of(Outcome::Completed);
}

RunEnding GenerationRun::endingOfFailure(const std::exception_ptr& failure) {
    using Outcome = RunEnding::Outcome;
    try {
        std::rethrow_exception(failure);
    } catch (const SilentAbort&) {
        return RunEnding::of(Outcome::LevelTableEmpty); // the run has shown why, and told it
    } catch (const RunRefused& refused) {
        return RunEnding::of(Outcome::Refused, refused.message(), refused.message()); // told as it was met
    } catch (const ClaimLost& lost) {
        stopAbandonedWork();
        return RunEnding::of(Outcome::ClaimLost, lost.message(), lost.message()); // told as it was met
    } catch (const AppError& error) {
        stopAbandonedWork();
        m_observer->runFailed(error.namedMessage());
        return RunEnding::of(Outcome::StatementFailed, error.namedMessage(), error.message());
    } catch (...) {
        const QString message = currentFailureMessage(m_unknownFailure);
        return RunEnding::of(Outcome::Stopped, message, message);
    }
}

void GenerationRun::stopAbandonedWork() {
    if (!m_session.abandonedOnServer())
        return;
    // A helper thread waits on the second connection, so that the window keeps answering.
    ServerStatementStop stop(m_session.settings());
    ServerStatementStop::Outcome outcome;
    runOnHelperThread(m_window, [&] { outcome = stop.stop(m_session.serverConnection()); });
    m_walk.writer().afterServerStop(outcome, m_session.settings());
    m_observer->serverWorkStopped(outcome.message(statementPurpose(m_session.abandonedStatement())));
}

std::optional<RunEnding> GenerationRun::selectOrders() {
    RunObserver& observer = *m_observer;
    // The previous month is the server's, as the current month is: its first day is read once
    // connected, and the run then walks from that date as from any base date.
    BaseDate base = m_window.baseDate();

    // Connecting (up to the connect timeout on a host that does not answer) and selecting the
    // period's orders (seconds on years of orders) wait on the server; a helper thread does both
    // so that the window keeps answering. The client library lets a connection be used from any
    // thread, one at a time, and nothing else touches the session's connection until the helper
    // is done. The whole result is read before the walk: its row count is the progress bar's
    // maximum. The claim comes right after connecting, before the run reads or writes anything.
    bool connected = false;
    std::optional<QString> refusal;
    try {
        runOnHelperThread(m_window, [&] {
            connected = openConnection();
            if (connected)
                refusal = m_guard.take();
            if (connected && !refusal && base.isPreviousMonth())
                m_session.lookup(QStringLiteral("select ") + previousMonthStart(), [&](QSqlQuery& query) {
                    if (query.next())
                        base = BaseDate::fromDate(query.value(0).toDate());
                });
            if (connected && !refusal)
                m_orders.select(m_session, orderStatement(base, m_window.movementType(), m_pedidos));
        });
    } catch (const DatabaseError&) {
        // A server that fell silent before the walk has the road of one that never answered.
        if (!m_session.serverFellSilent())
            throw;
        connected = false;
    }
    if (!connected) {
        stopAbandonedWork();
        observer.connectionFailed(m_session.connectionFailure());
        return RunEnding::of(RunEnding::Outcome::NotConnected, m_session.connectionFailure());
    }
    observer.amountsStoredAs(m_storedAmounts);
    if (m_window.baseDate().isPreviousMonth() && !base.isPreviousMonth())
        observer.periodStarts(base.since());
    if (refusal) {
        observer.runRefused(*refusal);
        throw RunRefused(*refusal);
    }
    return std::nullopt;
}

void GenerationRun::walkOrders() {
    RunObserver& observer = *m_observer;
    const int count = m_orders.count();
    observer.ordersSelected(count);
    m_window.resetProgress(count);
    m_walk.writer().walkStarted();
    m_walk.restartCount();
    m_walk.routeStepByStep();
    const auto stepByStepAfter = qScopeGuard([this] {
        m_orders.forgetGivenBack();
        m_walk.routeStepByStep();
    });
    if (count > 0 && m_batches.start()) {
        for (;;) {
            const QList<Order> batch = m_orders.take(m_batches.ordersPerBatch());
            if (batch.isEmpty())
                break;
            m_orders.giveBack(batch, m_batches.walk(batch));
        }
    } else {
        Order order;
        while (m_orders.next(order))
            m_walk.walk(order);
    }
    m_walk.writer().walkEnded();
    m_orders.close();
    m_guard.release();
    observer.runCompleted();
    m_window.closeWindow();
}

RunEnding runToEnd(GenerationRun& run, const QString& unknownFailure) {
    run.setUnknownFailure(unknownFailure);
    try {
        run.ProcessaPedidos();
    } catch (...) {
        // Decided and told by the run as it ended: the failure only unwinds to here.
    }
    return run.ending();
}
