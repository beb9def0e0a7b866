// The reconciliation's listing and its removal.
#include "run/explain/Reconciliation.h"

#include "database/DatabaseSession.h"
#include "database/TransactionRetry.h"
#include "rules/CommissionKinds.h"
#include "run/explain/ReconciliationWalk.h"
#include "statements/CommissionColumns.h"
#include "statements/OpenRecordStatements.h"
#include "statements/ReconciliationStatements.h"

#include "core/Errors.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <algorithm>

namespace {
// Orders per read of the walked orders' open records: few statements, a short list each.
constexpr int OrdersPerRead = 500;

ReconciledRecord recordAt(const QSqlQuery& query, ReconciledRecord::Category category) {
    ReconciledRecord reconciled;
    reconciled.record = commissionRecordAt(query);
    reconciled.codigo = query.value(int(commissionColumns().size())).toLongLong();
    reconciled.category = category;
    return reconciled;
}

// The key a run's removal and lock would use for the record.
OpenRecordKey keyOf(const CommissionRecord& record) {
    if (record.tipo == GraduationBonusKind)
        return OpenRecordKey::anyCompany(record.movimento, record.cliente, record.tipo);
    return OpenRecordKey::ofCompany(record.empresa, record.movimento, record.cliente, record.tipo);
}

bool listedBefore(const ReconciledRecord& a, const ReconciledRecord& b) {
    const auto rank = [](const ReconciledRecord& r) {
        return std::make_tuple(int(r.category), r.record.movimento, r.record.tipo, r.record.cliente, r.codigo);
    };
    return rank(a) < rank(b);
}
} // namespace

Reconciliation::Reconciliation(DatabaseSession& session) : m_session(session) {}

// The categories are read in their order of precedence: a record already listed keeps the
// first category it was found in.
void Reconciliation::list(const ReconciliationWalk& walk, const BaseDate& baseDate, qint64 movementType) {
    m_listed.clear();
    m_codes.clear();
    add(openRecordsBesideClosedStatement(), ReconciledRecord::Category::OpenBesideClosed);
    add(repeatedOpenRecordsStatement(), ReconciledRecord::Category::RepeatedOpen);
    addUnreplaced(walk);
    addOfOrdersThatNoLongerCount(baseDate, movementType);
    std::stable_sort(m_listed.begin(), m_listed.end(), listedBefore);
}

void Reconciliation::keep(const ReconciledRecord& record) {
    if (m_codes.contains(record.codigo))
        return;
    m_codes.insert(record.codigo);
    m_listed << record;
}

void Reconciliation::add(const QString& sql, ReconciledRecord::Category category) {
    m_session.lookup(sql, [&](QSqlQuery& query) {
        while (query.next())
            keep(recordAt(query, category));
    });
}

// The open records of the orders walked that no record of the walk would replace: the member
// no longer earns there (inactive, below the minimum, off the chain or the level table, a
// graduation that no longer beats the one below), or the order no longer has a positive value.
void Reconciliation::addUnreplaced(const ReconciliationWalk& walk) {
    const QList<qint64>& walked = walk.ordersWalked();
    for (qsizetype from = 0; from < walked.size(); from += OrdersPerRead) {
        m_session.lookup(openRecordsOfWalkedOrders(walked.mid(from, OrdersPerRead)), [&](QSqlQuery& query) {
            while (query.next()) {
                const ReconciledRecord record = recordAt(query, ReconciledRecord::Category::OpenNoLongerDue);
                if (!walk.wouldReplace(record.record))
                    keep(record);
            }
        });
    }
}

void Reconciliation::addOfOrdersThatNoLongerCount(const BaseDate& baseDate, qint64 movementType) {
    m_session.lookup(recordsOfOrdersThatNoLongerCount(baseDate, movementType), [&](QSqlQuery& query) {
        while (query.next()) {
            ReconciledRecord record = recordAt(query, ReconciledRecord::Category::OpenNoLongerDue);
            if (record.record.status == QLatin1String("F"))
                record.category = ReconciledRecord::Category::ClosedOfOrderNotCounting;
            keep(record);
        }
    });
}

bool Reconciliation::removable(const ReconciledRecord& record, qint64 usuario) {
    return record.record.status == QLatin1String("A") && record.record.usuario == usuario &&
           (record.category == ReconciledRecord::Category::OpenBesideClosed ||
            record.category == ReconciledRecord::Category::OpenNoLongerDue);
}

Reconciliation::Removal Reconciliation::remove(qint64 usuario) {
    Removal removal;
    QList<QString> keys;
    QHash<QString, QList<ReconciledRecord>> byKey;
    for (const ReconciledRecord& record : std::as_const(m_listed)) {
        if (!removable(record, usuario))
            continue;
        const OpenRecordKey key = keyOf(record.record);
        // A key beside a closed record and one no longer due never share a record, but may
        // share the key's transaction only when their guard is the same.
        const QString tally = key.tally() + QLatin1Char('|') + QString::number(int(record.category));
        if (!byKey.contains(tally))
            keys << tally;
        byKey[tally] << record;
    }
    for (const QString& tally : std::as_const(keys))
        removeKey(keyOf(byKey.value(tally).first().record), byKey.value(tally), usuario, removal);
    return removal;
}

// As a run's write: REPEATABLE READ, so that the lock read also locks the key's gap; the lock
// read waits for a closing under way and sees the latest committed state. A record no longer
// due goes only while no record of its key is closed (a closed one now means the ERP paid the
// key: the record is then beside a closed one, and the next listing says so); a record beside
// a closed one goes while it is still open. Never a record that became closed.
void Reconciliation::removeKey(const OpenRecordKey& key, const QList<ReconciledRecord>& records, qint64 usuario,
                               Removal& removal) {
    if (m_beforeKey)
        m_beforeKey(key);
    const bool unlessClosed = records.first().category == ReconciledRecord::Category::OpenNoLongerDue;
    QSqlDatabase& con = m_session.connection();
    QSqlQuery& write = m_session.writeQuery();
    TransactionRetry retry;
    for (;;) {
        bool begun = false;
        try {
            removeKeyOnce(key, records, usuario, unlessClosed, begun, removal);
            return;
        } catch (const DatabaseError& error) {
            if (begun)
                con.rollback();
            const QSqlError last = write.lastError().isValid() ? write.lastError() : QSqlError();
            if (last.isValid() && retry.afterFailure(last) == TransactionRetry::Step::RollBackAndRetry) {
                QThread::msleep(static_cast<unsigned long>(retry.pause().count()));
                continue;
            }
            removal.failures << error.message();
            return;
        }
    }
}

void Reconciliation::removeKeyOnce(const OpenRecordKey& key, const QList<ReconciledRecord>& records, qint64 usuario,
                                   bool unlessClosed, bool& begun, Removal& removal) {
    QSqlQuery& write = m_session.writeQuery();
    m_session.exec(write, repeatableReadTransaction());
    m_session.exec(write, QStringLiteral("BEGIN WORK"));
    begun = true;
    m_session.exec(write, closedRecordLock(key));
    const KeyRecords now = lockedKeyRecords(records, unlessClosed);
    if (!now.going.isEmpty()) {
        QList<qint64> goingCodes;
        for (const ReconciledRecord& record : now.going)
            goingCodes << record.codigo;
        m_session.exec(write, reconciledRecordsRemoval(goingCodes, usuario, unlessClosed));
        if (write.numRowsAffected() != goingCodes.size())
            throw DatabaseError(QStringLiteral("a remoção dos registros %1 removeu %2 de %3")
                                    .arg(QString::number(goingCodes.first()))
                                    .arg(write.numRowsAffected())
                                    .arg(goingCodes.size()));
    }
    m_session.exec(write, QStringLiteral("COMMIT"));
    removal.removed << now.going;
    removal.closedMeanwhile << now.closed;
}

Reconciliation::KeyRecords Reconciliation::lockedKeyRecords(const QList<ReconciledRecord>& records, bool unlessClosed) {
    qint64 closedOfKey = 0;
    m_session.lookup(closedRecordsFoundRead(), [&](QSqlQuery& query) {
        if (query.next())
            closedOfKey = query.value(0).toLongLong();
    });
    QList<qint64> codes;
    for (const ReconciledRecord& record : records)
        codes << record.codigo;
    QHash<qint64, QString> status;
    m_session.lookup(reconciledRecordsStatus(codes), [&](QSqlQuery& query) {
        while (query.next())
            status.insert(query.value(0).toLongLong(), query.value(1).toString());
    });
    KeyRecords now;
    for (const ReconciledRecord& record : records) {
        if (!status.contains(record.codigo))
            continue; // gone meanwhile: nothing to remove
        if (status.value(record.codigo) != QLatin1String("A") || (unlessClosed && closedOfKey > 0))
            now.closed << record;
        else
            now.going << record;
    }
    return now;
}

QList<ReconciledRecord> Reconciliation::remaining(const Removal& removal) const {
    QSet<qint64> removed;
    for (const ReconciledRecord& record : removal.removed)
        removed.insert(record.codigo);
    QList<ReconciledRecord> left;
    for (const ReconciledRecord& record : m_listed) {
        if (!removed.contains(record.codigo))
            left << record;
    }
    return left;
}
