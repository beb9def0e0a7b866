// The walk of the reconciliation: a preview's summary that also keeps the orders walked and
// the keys of the records a run would write now, for the reconciliation to tell which open
// records of those orders no run would replace.
#pragma once

#include "run/RunSummary.h"

#include <QList>
#include <QSet>
#include <QString>

class ReconciliationWalk : public RunSummary {
public:
    ReconciliationWalk() { preview = true; }

    const QList<qint64>& ordersWalked() const { return m_walked; }
    // Whether a record a run would write now replaces the open record `record`.
    bool wouldReplace(const CommissionRecord& record) const;

    void orderWalked(qint64 pedido, bool paid) override;
    void recordWritten(const CommissionRecord& record, int replaced) override;

private:
    QList<qint64> m_walked;
    QSet<QString> m_written; // OpenRecordKey::tally() of each record a run would write
};
