// What the reconciliation's walk keeps beside a preview's figures.
#include "run/explain/ReconciliationWalk.h"

#include "rules/CommissionKinds.h"
#include "rules/OpenRecordKey.h"

// A run replaces a level record under its own company, a bonus under every company: the keys
// of the writes (OrderWalk's removals) are rebuilt from the record as the walks build them.
void ReconciliationWalk::recordWritten(const CommissionRecord& record, int replaced) {
    RunSummary::recordWritten(record, replaced);
    const OpenRecordKey key =
        record.tipo == GraduationBonusKind
            ? OpenRecordKey::anyCompany(record.movimento, record.cliente, record.tipo)
            : OpenRecordKey::ofCompany(record.empresa, record.movimento, record.cliente, record.tipo);
    m_written.insert(key.tally());
}

void ReconciliationWalk::orderWalked(qint64 pedido, bool paid) {
    RunSummary::orderWalked(pedido, paid);
    m_walked << pedido;
}

bool ReconciliationWalk::wouldReplace(const CommissionRecord& record) const {
    for (const OpenRecordKey& key : OpenRecordKey::covering(record)) {
        if (m_written.contains(key.tally()))
            return true;
    }
    return false;
}
