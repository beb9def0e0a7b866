// The values of a record held still for one batch of orders: the batch's records are built
// twice (once to send them, once as their results are read back) and must come out the
// same both times, whatever the operator types meanwhile.
#pragma once

#include "rules/WalkRoute.h"

class FrozenWalkValues : public WalkValues {
public:
    FrozenWalkValues() = default;
    explicit FrozenWalkValues(const WalkValues& live)
        : m_company(live.company()), m_user(live.commissionUser()), m_today(live.today()) {}

    qint64 company() const override { return m_company; }
    qint64 commissionUser() const override { return m_user; }
    QDate today() const override { return m_today; }

private:
    qint64 m_company = 0;
    qint64 m_user = 0;
    QDate m_today;
};
