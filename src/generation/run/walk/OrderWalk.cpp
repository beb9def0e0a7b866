// One order of a run, let in and walked.
#include "run/walk/OrderWalk.h"

#include "claim/RunGuard.h"
#include "rules/CommissionKinds.h"
#include "run/RunObserver.h"
#include "run/RunWindow.h"

OrderWalk::OrderWalk(RunWindow& window, StatementRunner& statements, RunGuard& guard, const Clock& clock,
                     RunRecordWriter& writer)
    : m_window(window), m_guard(guard), m_writer(&writer), m_stepSource(statements), m_liveValues(window, clock),
      m_effects(window), m_levels(m_route), m_bonus(m_route) {
    m_effects.setWriter(writer);
    routeStepByStep();
}

void OrderWalk::setWriter(RunRecordWriter& writer) {
    m_writer = &writer;
    m_effects.setWriter(writer);
    routeStepByStep();
}

void OrderWalk::setObserver(RunObserver& observer) {
    m_observer = &observer;
    m_effects.setObserver(observer);
}

void OrderWalk::setWalkObserver(WalkObserver& observer) {
    m_walkObserver = &observer;
    routeStepByStep();
}

void OrderWalk::take(Route taken, const WalkRoute& route) {
    m_taken = taken;
    m_route = route;
}

void OrderWalk::routeStepByStep() {
    take(Route::StepByStep, {&m_stepSource, m_writer, m_walkObserver, &m_effects, &m_liveValues});
}

void OrderWalk::routeDiscovering(WalkSource& source) {
    m_quietEffects.restart();
    take(Route::Discovering, {&source, &m_discardingWriter, &WalkObserver::none(), &m_quietEffects, &m_liveValues});
}

void OrderWalk::routeGathering(WalkSource& source, RecordWriter& gatherer, const FrozenWalkValues& values) {
    m_quietEffects.restart();
    take(Route::Gathering, {&source, &gatherer, &WalkObserver::none(), &m_quietEffects, &values});
}

void OrderWalk::routeReplaying(WalkSource& source, RecordWriter& replay, const FrozenWalkValues& values) {
    take(Route::Replaying, {&source, &replay, m_walkObserver, &m_effects, &values});
}

void OrderWalk::walk(const Order& order) {
    letIn();
    finish(order);
}

void OrderWalk::letIn() {
    m_window.processEvents();
    m_guard.keepBetweenOrders();
    m_window.advanceProgress();
}

void OrderWalk::finish(const Order& order) {
    m_route.events->orderTaken(order);
    if (order.paid) {
        try {
            walkPaid(order);
        } catch (...) {
            m_writer->orderInterrupted();
            throw;
        }
    }
    // The order's writes are committed, and told, before the order counts as walked.
    m_writer->orderWalked(order.pedido);
    m_observer->orderWalked(order.pedido, order.paid);
    ++m_ordersWalked;
}

void OrderWalk::walkPaid(const Order& order) {
    double maximoGraduacao = 0;
    // Whichever route reads next (a batch's diverts to the step-by-step one after a message),
    // a read that ends the run names this order.
    m_stepSource.setOrder(order.pedido);
    const QDate& encerrado = order.encerrado;
    m_levels.LancaComissaoNiveis(order.pedido, order.comprador, order.compraMinima, order.valorLiquido, encerrado,
                                 encerrado, encerrado, order.percComissao, LevelCommissionKind, QStringLiteral("S"));
    // A pass over a batch that the level walk stopped goes no further: the real walk meets the
    // same stop at this order.
    if (walkStopped())
        return;
    m_bonus.LancaBonificacao(order.pedido, order.patrocinador, maximoGraduacao, order.valorLiquido);
}

bool OrderWalk::walkStopped() const {
    return m_route.effects->walkStopped() || m_route.writer->walkStopped();
}
