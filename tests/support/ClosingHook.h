// The run's figures, and the ERP's closing fired once at a chosen moment of sponsor 50's level
// write of order 3 (ErpClosing): between the run's read of the closed records and the write,
// or right after the write.
#pragma once

#include "RunScenario.h"

#include "rules/WalkObserver.h"
#include "run/RunSummary.h"

#include <QString>
#include <functional>

class ClosingHook : public RunSummary {
public:
    enum class Moment { BetweenReadAndWrite, AfterWrite };

    // Points `scenario`'s run, walked by batches of `batchOrders` (0: step by step), at this
    // hook; `close` runs the closing and returns "" or why it failed.
    // `tipo`: the kind of sponsor 50's record that the closing meets.
    ClosingHook(RunScenario& scenario, int batchOrders, Moment moment, std::function<QString()> close,
                const QString& tipo = QStringLiteral("PEDIDO"));

    bool fired = false;
    QString error; // what `close` returned

    void recordWritten(const CommissionRecord& record, int replaced) override;

private:
    // Step by step, the walk tells a paid level or bonus step just before its write, after the
    // read-time check of the closed record.
    class StepObserver : public WalkObserver {
    public:
        explicit StepObserver(ClosingHook& hook) : m_hook(hook) {}
        void levelStepTaken(qint64 pedido, const LevelStep& step) override;
        void bonusStepTaken(qint64 pedido, const BonusStep& step) override;

    private:
        ClosingHook& m_hook;
    };

    void fire();

    RecordWriter& m_writer;
    Moment m_moment;
    QString m_tipo;
    std::function<QString()> m_close;
    StepObserver m_steps{*this};
};
