// The walks' effects while a batch's walks only gather (the purchases they ask for, the writes
// they make): nothing is told, and an empty level table stops the pass (walkStopped()), so that
// the real walk meets it at the same order.
#pragma once

#include "rules/WalkRoute.h"

class QuietWalkEffects : public WalkEffects {
public:
    // A pass, or its next order, begins.
    void restart() { m_stopped = false; }

    void closedRecordKept(qint64, qint64, const QString&) override {}
    void levelTableEmpty() override { m_stopped = true; }
    bool walkStopped() const override { return m_stopped; }

private:
    bool m_stopped = false;
};
