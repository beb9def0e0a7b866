// The ERP's side of a deadlock with a run.
#include "ErpDeadlock.h"

#include "OwnConnection.h"

#include <QStringList>
#include <chrono>

ErpDeadlock::ErpDeadlock(const ConnectionSettings& server, const QString& held, const QString& asked)
    : m_holdingFuture(m_holding.get_future()), m_seen(m_outcome.get_future()) {
    m_thread = std::thread([this, server, held, asked] { work(server, held, asked); });
}

ErpDeadlock::~ErpDeadlock() {
    if (m_thread.joinable())
        m_thread.join();
}

void ErpDeadlock::waitUntilHolding() {
    m_holdingFuture.wait();
}

QString ErpDeadlock::outcome() {
    if (m_thread.joinable())
        m_thread.join();
    return m_seen.get();
}

void ErpDeadlock::work(const ConnectionSettings& server, const QString& held, const QString& asked) {
    QStringList steps;
    {
        OwnConnection erp(server);
        steps << erp.value(QStringLiteral("start transaction"))
              << erp.value(QStringLiteral("insert into trabalho_do_erp select seq from seq_1_to_50"))
              << erp.value(held);
        m_holding.set_value();
        // No event loop on this thread: a plain wait, with a deadline so that a run that never
        // comes fails the test instead of hanging it. The server refreshes its list of
        // transactions only when it was not read for 0.1 s. Only a wait on this transaction's
        // own lock counts: another test's lock wait on the same server is not the run's.
        bool runWaits = false;
        for (int i = 0; i < 300 && !runWaits; ++i) {
            runWaits = erp.value(QStringLiteral("select count(*) from information_schema.innodb_lock_waits w join "
                                                "information_schema.innodb_trx t on t.trx_id = w.blocking_trx_id "
                                                "where t.trx_mysql_thread_id = connection_id()")) == QLatin1String("1");
            if (!runWaits)
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        steps << (runWaits ? QStringLiteral("run waits") : QStringLiteral("run never waited"));
        steps << erp.value(asked) << erp.value(QStringLiteral("rollback"));
    }
    m_outcome.set_value(steps.join(u'|'));
}
