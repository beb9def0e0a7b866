// A snapshot of the server's own global counters (SHOW GLOBAL STATUS), and the difference
// of two snapshots with the cost of taking one snapshot taken out.
#pragma once

#include <QMap>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class ServerCounters {
public:
    // The counters read, in the order they are shown.
    static const QStringList& names();

    // Reads the counters on `db`; false with `error` set when the statement fails.
    bool read(QSqlDatabase& db, QString& error);
    qint64 value(const QString& name) const { return m_values.value(name); }
    ServerCounters operator-(const ServerCounters& earlier) const;

private:
    QMap<QString, qint64> m_values;
};
