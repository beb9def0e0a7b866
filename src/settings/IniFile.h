// A sectioned settings file edited the way the Windows profile-string functions edit it:
// section and key names matched without regard to case; a written key's line replaced in
// place, a missing key added at the end of its section, a missing section at the end of
// the file; every other byte left as it was. Text is in the encoding the file shows
// (IniEncoding: UTF-8 or UTF-16 after a byte order mark, UTF-8 without one, else the 8-bit
// Windows cp1252), and is written back in it.
#pragma once

#include <QString>

class IniFile {
public:
    explicit IniFile(const QString& path);

    // The key's value (at most 2047 characters), or `defaultValue` when the section or key
    // is absent or the file cannot be read. A present empty value reads as "".
    QString readString(const QString& section, const QString& key, const QString& defaultValue) const;

    // Throws AppError("Unable to write to <path>") when the file system refuses the write.
    void writeString(const QString& section, const QString& key, const QString& value);

    const QString& path() const { return m_path; }

private:
    QString m_path;
};
