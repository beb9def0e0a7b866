// Where the closing meets the run.
#include "ClosingHook.h"

#include "ErpClosing.h"

ClosingHook::ClosingHook(RunScenario& scenario, int batchOrders, Moment moment, std::function<QString()> close,
                         const QString& tipo)
    : m_writer(scenario.generator.writer()), m_moment(moment), m_tipo(tipo), m_close(std::move(close)) {
    scenario.generator.setObserver(*this);
    if (moment == Moment::AfterWrite)
        return;
    if (batchOrders == 0) {
        scenario.generator.setWalkObserver(m_steps);
        return;
    }
    // By batches the closed records are read with the batch, before its orders are let in one
    // by one and their writes gathered: order 3 let in is between the two.
    FakeRunWindow& window = scenario.window;
    window.onProcessEvents = [this, &window] {
        if (window.progressPosition == int(ErpClosing::ClosedOrder) - 1)
            fire();
    };
}

void ClosingHook::recordWritten(const CommissionRecord& record, int replaced) {
    RunSummary::recordWritten(record, replaced);
    if (m_moment == Moment::AfterWrite && record.movimento == ErpClosing::ClosedOrder &&
        record.cliente == ErpClosing::Sponsor && record.tipo == m_tipo)
        fire();
}

void ClosingHook::StepObserver::levelStepTaken(qint64 pedido, const LevelStep& step) {
    if (m_hook.m_tipo == QLatin1String("PEDIDO") && pedido == ErpClosing::ClosedOrder &&
        step.membro == ErpClosing::Sponsor && step.decision == LevelDecision::Paid)
        m_hook.fire();
}

void ClosingHook::StepObserver::bonusStepTaken(qint64 pedido, const BonusStep& step) {
    if (m_hook.m_tipo == QLatin1String("BONIFICACAO") && pedido == ErpClosing::ClosedOrder &&
        step.membro == ErpClosing::Sponsor && step.decision == BonusDecision::Paid) {
        // Step by step the order's level writes before the bonus are in its open transaction,
        // whose locks cover the bonus's index entries: a closing of the bonus waits for the
        // order's commit, after the bonus's write. The moment between the bonus's read and its
        // write with nothing of the order locked comes after the order's earlier writes were
        // committed, as before a message box: the walk stands there now.
        m_hook.m_writer.beforeWait();
        m_hook.fire();
    }
}

void ClosingHook::fire() {
    if (fired)
        return;
    fired = true;
    error = m_close();
}
