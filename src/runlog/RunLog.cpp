// The run log file: appending, the byte-order mark, CRLF and the cap.
#include "runlog/RunLog.h"

#include "runlog/RunEntry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
const QByteArray ByteOrderMark("\xEF\xBB\xBF");
}

RunLog::RunLog(const QString& settingsPath, qint64 capBytes)
    : m_path(QFileInfo(settingsPath).absoluteDir().filePath(QStringLiteral("QuarvelAutomatico.log"))),
      m_capBytes(capBytes) {}

QString RunLog::olderPath() const {
    return QFileInfo(m_path).absoluteDir().filePath(QStringLiteral("QuarvelAutomatico.anterior.log"));
}

bool RunLog::append(const QString& entry) const noexcept {
    try {
        QString text = entry;
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        text.replace(u'\n', QStringLiteral("\r\n"));
        QByteArray bytes = text.toUtf8();

        const QFileInfo current(m_path);
        if (current.exists() && current.size() > 0 && current.size() + bytes.size() > m_capBytes) {
            // The older file goes first: a rename does not replace an existing file. Should
            // the rename fail, the entry still goes into the full file: an entry past the
            // cap is better than none.
            QFile::remove(olderPath());
            QFile::rename(m_path, olderPath());
        }
        QFile file(m_path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
            return false;
        if (file.size() == 0)
            bytes.prepend(ByteOrderMark);
        return file.write(bytes) == bytes.size() && file.flush();
    } catch (...) {
        return false;
    }
}

bool RunLog::append(const RunSummary& summary, const RunContext& context) const noexcept {
    try {
        return append(runLogEntry(summary, context));
    } catch (...) {
        return false;
    }
}
