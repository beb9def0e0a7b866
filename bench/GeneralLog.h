// The server's general query log, read back: per connection, the commands it sent and
// their text, in the order the server received them.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVector>

class GeneralLog {
public:
    struct Entry {
        QByteArray command;  // "Query", "Connect", "Prepare", "Init DB", ...
        QByteArray argument; // the statement text for "Query"
    };

    // Reads `path`; false with error() set when it cannot be read.
    bool read(const QString& path);
    QString error() const { return m_error; }

    // The connection with the most "Query" entries: a benchmark's run connection.
    qint64 busiestConnection() const;
    const QVector<Entry> entries(qint64 connection) const { return m_entries.value(connection); }

private:
    QHash<qint64, QVector<Entry>> m_entries;
    QString m_error;
};
