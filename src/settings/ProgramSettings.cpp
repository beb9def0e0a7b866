// The window's side of the settings file: where the file is, reading the keys into the
// window's boxes, writing them back, and the profile whole-number reading.
#include "settings/ProgramSettings.h"

#include "core/Errors.h"
#include "settings/IniFile.h"
#include "settings/SettingsTable.h"

#include <QCoreApplication>

#include <limits>

namespace {

int digitValue(QChar c, int base) {
    int value = -1;
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
        value = c.unicode() - '0';
    else if (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
        value = c.unicode() - 'a' + 10;
    else if (c >= QLatin1Char('A') && c <= QLatin1Char('F'))
        value = c.unicode() - 'A' + 10;
    return value < base ? value : -1;
}

bool isBlank(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// What the reading drops around a value: the blanks (line breaks are written as blanks)...
bool isDroppedBlank(QChar c) {
    return isBlank(c) || c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QLatin1Char('\v') ||
           c == QLatin1Char('\f');
}

// ...and then one pair of equal quote marks. A text value that would lose either is written
// inside double quotes, which the reading takes off again: a password with a trailing blank
// must still be the password at the next start.
QString textAsWritten(const QString& value) {
    if (value.isEmpty())
        return value;
    const bool blankAtAnEnd = isDroppedBlank(value.front()) || isDroppedBlank(value.back());
    const bool quotedAlready = value.size() >= 2 && value.front() == value.back() &&
                               (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\''));
    if (!blankAtAnEnd && !quotedAlready)
        return value;
    return QLatin1Char('"') + value + QLatin1Char('"');
}

} // namespace

QString settingsFilePath() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/ERP.INI");
}

void loadSettings(const QString& path, SettingsBoxes& boxes) {
    const IniFile file(path);
    for (const SettingsRow& row : settingsTable()) {
        if (row.window == SettingsWrite::No)
            continue;
        const QString value =
            file.readString(settingsSection(), QString::fromLatin1(row.name), QString::fromLatin1(row.defaultText));
        if (row.reader == SettingsReader::ProfileInt)
            boxes.setBoxText(row.key, QString::number(profileInt(value)));
        else
            boxes.setBoxText(row.key, value);
    }
}

SettingValue settingInFile(const QString& path, SettingsKey key) {
    const SettingsRow& row = settingsRow(key);
    const QString text = IniFile(path).readString(settingsSection(), QString::fromLatin1(row.name),
                                                  QString::fromLatin1(row.defaultText));
    try {
        return readSetting(row, text).value;
    } catch (const AppError& failure) {
        throw AppError(QStringLiteral("%1 (em %2)").arg(failure.message(), path));
    }
}

NetworkKeys networkKeysInFile(const QString& path) {
    return NetworkKeys::read([&path](SettingsKey key) { return settingInFile(path, key); });
}

void SalvaConfiguracao(const QString& path, const SettingsBoxes& boxes) {
    IniFile file(path);
    for (const SettingsRow& row : settingsTable()) {
        if (row.window == SettingsWrite::No)
            continue;
        const QString text = boxes.boxText(row.key);
        file.writeString(settingsSection(), QString::fromLatin1(row.name),
                         row.window == SettingsWrite::Quoted ? textAsWritten(text) : text);
    }
}

// Values read from the file arrive with their surrounding blanks already dropped; blanks
// are dropped here too so that the function gives the same for " 12 " and "12". Inside
// the number nothing but the sign, the hexadecimal mark and digits is allowed.
int profileInt(const QString& text) {
    return profileIntOf(text).value_or(0);
}

std::optional<int> profileIntOf(const QString& text) {
    qsizetype pos = 0;
    qsizetype end = text.size();
    while (pos < end && isBlank(text[pos]))
        ++pos;
    while (end > pos && isBlank(text[end - 1]))
        --end;

    bool negative = false;
    if (pos < end && (text[pos] == QLatin1Char('-') || text[pos] == QLatin1Char('+'))) {
        negative = text[pos] == QLatin1Char('-');
        ++pos;
    }

    int base = 10;
    if (pos < end &&
        (text[pos] == QLatin1Char('$') || text[pos] == QLatin1Char('x') || text[pos] == QLatin1Char('X'))) {
        base = 16;
        ++pos;
    } else if (end - pos >= 2 && text[pos] == QLatin1Char('0') &&
               (text[pos + 1] == QLatin1Char('x') || text[pos + 1] == QLatin1Char('X'))) {
        base = 16;
        pos += 2;
    }

    if (pos == end)
        return std::nullopt;
    // The magnitude may reach one more than the largest positive value, for the most
    // negative one; anything beyond is out of range.
    const qint64 limit = qint64(std::numeric_limits<int>::max()) + (negative ? 1 : 0);
    qint64 magnitude = 0;
    for (; pos < end; ++pos) {
        const int digit = digitValue(text[pos], base);
        if (digit < 0)
            return std::nullopt;
        magnitude = magnitude * base + digit;
        if (magnitude > limit)
            return std::nullopt;
    }
    return static_cast<int>(negative ? -magnitude : magnitude);
}
