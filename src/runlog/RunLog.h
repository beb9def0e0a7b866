// The run log, QuarvelAutomatico.log in the folder of ERP.INI: one entry appended per run,
// by the window and by the command. Plain UTF-8 text with a byte-order mark and CRLF line
// ends, so that the oldest Notepad shows it as written. It is capped: when an entry would
// take it past the cap, it becomes QuarvelAutomatico.anterior.log (replacing the one kept
// before) and a new file starts. A log that cannot be written never stops or fails a run:
// append() only says whether it worked.
#pragma once

#include <QString>

class RunSummary;
struct RunContext;

class RunLog {
public:
    static constexpr qint64 DefaultCapBytes = 1024 * 1024;

    // The log beside the settings file `settingsPath`.
    explicit RunLog(const QString& settingsPath, qint64 capBytes = DefaultCapBytes);

    const QString& path() const { return m_path; }
    QString olderPath() const;

    // Appends `entry` ("\n" line ends); false when it could not be written. Never throws.
    bool append(const QString& entry) const noexcept;
    // Appends the run's entry (runLogEntry), its server messages scrubbed of the password.
    bool append(const RunSummary& summary, const RunContext& context) const noexcept;

private:
    QString m_path;
    qint64 m_capBytes;
};
