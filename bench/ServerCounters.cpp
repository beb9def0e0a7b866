// Reading the server's global counters.
#include "ServerCounters.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

// Takes snapshots of the server's global status counters and subtracts one from another. The list
// here drives both steps: read() builds its statement from it and operator- walks it, so a name
// added here is fetched and compared with no other change.
const QStringList& ServerCounters::names() {
    static const QStringList list = {QStringLiteral("Questions"),          QStringLiteral("Com_stmt_prepare"),
                                     QStringLiteral("Com_stmt_execute"),   QStringLiteral("Com_stmt_close"),
                                     QStringLiteral("Com_select"),         QStringLiteral("Com_insert"),
                                     QStringLiteral("Com_delete"),         QStringLiteral("Com_update"),
                                     QStringLiteral("Com_begin"),          QStringLiteral("Com_commit"),
                                     QStringLiteral("Com_rollback"),       QStringLiteral("Com_set_option"),
                                     QStringLiteral("Com_admin_commands"), QStringLiteral("Com_change_db"),
                                     QStringLiteral("Connections"),        QStringLiteral("Bytes_received"),
                                     QStringLiteral("Bytes_sent"),         QStringLiteral("Handler_read_key"),
                                     QStringLiteral("Handler_read_next"),  QStringLiteral("Handler_read_rnd_next"),
                                     QStringLiteral("Created_tmp_tables"), QStringLiteral("Created_tmp_disk_tables"),
                                     QStringLiteral("Handler_write"),      QStringLiteral("Handler_delete"),
                                     QStringLiteral("Handler_commit"),     QStringLiteral("Com_savepoint"),
                                     QStringLiteral("Innodb_data_fsyncs"), QStringLiteral("Innodb_os_log_fsyncs"),
                                     QStringLiteral("Binlog_commits")};
    return list;
}

bool ServerCounters::read(QSqlDatabase& db, QString& error) {
    QSqlQuery query(db);
    // The rows are walked once, first to last, so Qt need not keep them for going back.
    query.setForwardOnly(true);
    // The join supplies only the inner quotes, giving IN ('Questions','Com_stmt_prepare',...);
    // names go in unescaped, so none may contain a quote.
    if (!query.exec(QStringLiteral("SHOW GLOBAL STATUS WHERE Variable_name IN ('") +
                    names().join(QStringLiteral("','")) + QStringLiteral("')"))) {
        error = query.lastError().text();
        return false;
    }
    // Cleared only once the statement has succeeded, so a failed read keeps the previous snapshot.
    // A counter the server does not report gets no entry, and value() then gives 0.
    m_values.clear();
    while (query.next())
        m_values.insert(query.value(0).toString(), query.value(1).toLongLong());
    return true;
}

// The later snapshot stands on the left: Questions at 150 minus 120 earlier gives 30. The counters
// are server-wide, so other connections' work in between is included.
ServerCounters ServerCounters::operator-(const ServerCounters& earlier) const {
    ServerCounters d;
    for (const QString& name : names())
        d.m_values.insert(name, value(name) - earlier.value(name));
    return d;
}
