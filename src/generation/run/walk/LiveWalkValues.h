// The values of a record as the front end has them at each use, and the clock's date.
#pragma once

#include "rules/WalkRoute.h"
#include "run/Clock.h"
#include "run/RunWindow.h"

class LiveWalkValues : public WalkValues {
public:
    LiveWalkValues(const RunWindow& window, const Clock& clock) : m_window(window), m_clock(clock) {}

    qint64 company() const override { return m_window.company(); }
    qint64 commissionUser() const override { return m_window.commissionUser(); }
    QDate today() const override { return m_clock(); }

private:
    const RunWindow& m_window;
    const Clock& m_clock;
};
