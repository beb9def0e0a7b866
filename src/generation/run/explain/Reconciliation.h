// The reconciliation of comissao_clie with what the period owes (quarvel-gerar --conferir):
// after a preview's walk of the period (ReconciliationWalk), it lists every record that no run
// will ever put right, each in the first category that applies (ReconciledRecord), with
// set-wise reads over the whole table; and removes, on request, the open records of the run's
// own user that may go: those beside a closed record of their key and those no longer due.
// Each key's removal is its own transaction, guarded against the ERP's closing as a run's
// write is; the caller holds the run's claim meanwhile.
#pragma once

#include "rules/BaseDate.h"
#include "rules/OpenRecordKey.h"
#include "run/explain/ReconciledRecord.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

class DatabaseSession;
class ReconciliationWalk;

class Reconciliation {
public:
    struct Removal {
        QList<ReconciledRecord> removed;
        // Listed for removal, but closed by the ERP before the key's transaction locked it (or
        // for a record no longer due, another record of its key was): left in place.
        QList<ReconciledRecord> closedMeanwhile;
        QStringList failures; // one per key whose transaction failed: its records stay
    };

    explicit Reconciliation(DatabaseSession& session);

    // Lists the table against `walk`, which walked the period (`baseDate`, `movementType`)
    // on this session. Throws DatabaseError.
    void list(const ReconciliationWalk& walk, const BaseDate& baseDate, qint64 movementType);
    // In the order of the categories, then of order, kind, member and codigo.
    const QList<ReconciledRecord>& listed() const { return m_listed; }

    // Whether the removal takes `record`: open, written with `usuario`, beside a closed record
    // of its key or no longer due. Repeated open records stay: a run replaces them where the
    // member still earns.
    static bool removable(const ReconciledRecord& record, qint64 usuario);
    // Removes the removable records of the listing, key by key. A key whose transaction fails
    // keeps its records and the removal goes on with the next; throws nothing of the keys'
    // own failures.
    Removal remove(qint64 usuario);
    // The listing as it stands after `removal`.
    QList<ReconciledRecord> remaining(const Removal& removal) const;

    // For tests: called before each key's transaction.
    void setBeforeKey(std::function<void(const OpenRecordKey&)> beforeKey) { m_beforeKey = std::move(beforeKey); }

private:
    void add(const QString& sql, ReconciledRecord::Category category);
    void addUnreplaced(const ReconciliationWalk& walk);
    void addOfOrdersThatNoLongerCount(const BaseDate& baseDate, qint64 movementType);
    void keep(const ReconciledRecord& record);
    // One key's transaction: removes what is still open of `records` and tells the rest.
    void removeKey(const OpenRecordKey& key, const QList<ReconciledRecord>& records, qint64 usuario, Removal& removal);
    // One try at the key's transaction, committed; `begun` is set once it has begun, so that a
    // failure rolls it back.
    void removeKeyOnce(const OpenRecordKey& key, const QList<ReconciledRecord>& records, qint64 usuario,
                       bool unlessClosed, bool& begun, Removal& removal);
    // The listed records of a key whose lock is held, as they stand now: those that may go, and
    // those closed meanwhile (or beside a record of the key closed meanwhile, when
    // `unlessClosed`); records gone meanwhile are in neither.
    struct KeyRecords {
        QList<ReconciledRecord> going;
        QList<ReconciledRecord> closed;
    };
    KeyRecords lockedKeyRecords(const QList<ReconciledRecord>& records, bool unlessClosed);

    DatabaseSession& m_session;
    QList<ReconciledRecord> m_listed;
    QSet<qint64> m_codes;
    std::function<void(const OpenRecordKey&)> m_beforeKey;
};
