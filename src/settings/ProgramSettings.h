// The program's section "QUARVELAUTOMATICO" of ERP.INI as the window loads and saves it:
// the keys the window has boxes for, in the order of the settings table (SettingsTable.h).
#pragma once

#include "settings/NetworkKeys.h"
#include "settings/SettingReading.h"
#include "settings/SettingsKey.h"

#include <QString>

#include <optional>

// Implemented by the window. setBoxText may throw AppError (a number box given text that
// is not a number), which stops the load at that key.
class SettingsBoxes {
public:
    virtual ~SettingsBoxes() = default;
    virtual void setBoxText(SettingsKey key, const QString& text) = 0;
    // The text saved for the key (a number box holding 0 gives "", TIPOMOVIMENTO its value).
    virtual QString boxText(SettingsKey key) const = 0;
};

// ERP.INI in the directory of the running executable.
QString settingsFilePath();

// Reads the window's keys in order and puts each into its box; a key read as a profile whole
// number (TIPOMOVIMENTO) arrives as the decimal text of the number it was read as.
void loadSettings(const QString& path, SettingsBoxes& boxes);

// The value of `key` as the file at `path` holds it now, its default when absent: for the keys
// the window has no box for, read when a run starts. Throws AppError with the reading's
// reason and the file when the row cannot read the text.
SettingValue settingInFile(const QString& path, SettingsKey key);
// The network's keys as the file at `path` holds them now (settingInFile), read when a run starts.
NetworkKeys networkKeysInFile(const QString& path);

// Writes the keys the window writes, in order, from the boxes, a text key (HOST to SENHA) in
// double quotes when the reading would otherwise change it (a blank or a pair of quotes at its
// ends); every other line of the file stays as it is. Throws AppError("Unable to write to <path>").
void SalvaConfiguracao(const QString& path, const SettingsBoxes& boxes);

// The whole-number reading of a profile value: optional sign, "$", "x", "0x" hexadecimal,
// 0 for anything else or outside the 32-bit range.
int profileInt(const QString& text);
// The same reading, empty where profileInt falls back to 0.
std::optional<int> profileIntOf(const QString& text);
