// Parsing the general log. A line is "[yymmdd hh:mm:ss]\t\t<id> <command>\t<argument>"
// (with a time stamp, one tab stands for the two); a statement that spans lines goes on
// in lines without that head. The server writes the log's own heading again whenever it
// opens the file.
#include "GeneralLog.h"

#include <QFile>

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Splits a head line into connection id, command and argument; false for a line that
// continues the previous entry.
bool parseHead(const QByteArray& line, qint64& connection, QByteArray& command, QByteArray& argument) {
    qsizetype i = 0;
    const qsizetype n = line.size();
    if (n >= 2 && line[0] == '\t' && line[1] == '\t') {
        i = 2;
    } else {
        // "yymmdd hh:mm:ss\t" (the hour may be padded with a blank)
        if (n < 15)
            return false;
        for (int k = 0; k < 6; ++k)
            if (!isDigit(line[k]))
                return false;
        const qsizetype tab = line.indexOf('\t');
        if (tab < 13 || tab > 16 || line[tab - 3] != ':' || line[tab - 6] != ':')
            return false;
        i = tab + 1;
    }
    while (i < n && line[i] == ' ')
        ++i;
    const qsizetype idStart = i;
    while (i < n && isDigit(line[i]))
        ++i;
    if (i == idStart || i >= n || line[i] != ' ')
        return false;
    connection = line.mid(idStart, i - idStart).toLongLong();
    const qsizetype tab = line.indexOf('\t', i + 1);
    if (tab < 0)
        return false;
    command = line.mid(i + 1, tab - i - 1);
    argument = line.mid(tab + 1);
    return !command.isEmpty();
}

bool isHeading(const QByteArray& line) {
    return line.startsWith("Time\t") || line.startsWith("Tcp port: ") ||
           (line.contains(", Version: ") && line.endsWith("started with:"));
}

} // namespace

bool GeneralLog::read(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return false;
    }
    m_entries.clear();
    Entry* last = nullptr;
    while (!file.atEnd()) {
        QByteArray line = file.readLine();
        if (line.endsWith('\n'))
            line.chop(1);
        qint64 connection = 0;
        Entry entry;
        if (parseHead(line, connection, entry.command, entry.argument)) {
            QVector<Entry>& list = m_entries[connection];
            list.append(entry);
            last = &list.last();
        } else if (isHeading(line)) {
            last = nullptr;
        } else if (last) {
            last->argument += '\n' + line;
        }
    }
    return true;
}

qint64 GeneralLog::busiestConnection() const {
    qint64 best = -1;
    qint64 bestCount = -1;
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
        qint64 count = 0;
        for (const Entry& entry : it.value())
            count += entry.command == "Query";
        if (count > bestCount || (count == bestCount && it.key() < best)) {
            best = it.key();
            bestCount = count;
        }
    }
    return best;
}
