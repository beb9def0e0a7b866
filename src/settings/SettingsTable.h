// The program's settings, one row per key of [QUARVELAUTOMATICO], for every front end: the
// window loads and saves its boxes by the rows, the command reads the file and its options
// by them. A key is one row: its name, its default, how its text reads, whether the window
// writes it, and its option on the command line.
#pragma once

#include "settings/SettingReading.h"
#include "settings/SettingsKey.h"

#include <QList>
#include <QString>

// How a key's text becomes its value.
enum class SettingsReader {
    Text,       // as it is
    LowerText,  // in lower case, as the user and password boxes hold it
    NumberBox,  // the whole-number boxes' reading (NumberText.h); throws AppError
    ProfileInt, // the profile whole number (profileInt): hexadecimal too, 0 for anything else
    Date,       // laid into the dd/mm/yyyy box's mask: a date, or blank
    YesNo,      // S or N (either case), empty as the default: 1 or 0; throws AppError for anything else
    Seconds,    // a whole number of seconds, 1 to MaxSeconds; throws AppError for anything else
};

// The longest TEMPO_LIMITE: a day. The client library counts its time-outs in milliseconds
// in a 32-bit number, so a limit much beyond would wrap around.
inline constexpr int MaxSeconds = 86400;

// EMPRESA and USUARIO_COMISSAO are written into comissao_clie.empresa and .usuario, INT
// columns. A server without strict mode stores a code beyond them clipped to the nearest end,
// while the removal and the closed-record check look for the code itself: every run would then
// add every record again. So a code the columns cannot hold is a settings error.
inline constexpr qint64 MinRecordCode = -2147483648LL;
inline constexpr qint64 MaxRecordCode = 2147483647LL;

// Whether and how the window writes a key when it saves. A key it does not write keeps its
// line in the file as it is.
enum class SettingsWrite {
    No,
    Plain,  // the box's text as it is
    Quoted, // in double quotes when the reading would otherwise change it
};

struct SettingsRow {
    SettingsKey key;
    const char* name;        // in ERP.INI
    const char* defaultText; // what an absent key reads as; not the window boxes' contents before a load
    SettingsReader reader;
    SettingsWrite window;
    // On the command line: "--<option> <argument>"; none (nullptr) for the password, which
    // must never be one (others can read a process's command line). An option without an
    // argument is a flag that sets a YesNo key to S.
    const char* option;
    const char* optionArgument;
    const char* optionHelp; // in the operator's words
};

// In the order the keys are read and written.
const QList<SettingsRow>& settingsTable();
const SettingsRow& settingsRow(SettingsKey key);
// The section all the keys live in.
QString settingsSection();

// The key's text as its row reads it. Throws AppError for a text it cannot read (a number
// box's "'<cleaned text>' is not a valid floating point value"; for YesNo and Seconds, the
// reason in the operator's words, naming the key and the text).
SettingReading readSetting(const SettingsRow& row, const QString& text);

// What a run does with `text`, the key's text in the settings file `file`, that its row read only
// as the window's fallback (SettingReading::fallback), in the operator's words: "DATABASE em
// ERP.INI não é uma data (31/02/2027): período = mês corrente do servidor".
QString settingFallbackNote(const SettingsRow& row, const QString& file, const QString& text);

// Why the key's value, as read, cannot be used for a run (a code the record's column cannot
// hold, MinRecordCode to MaxRecordCode); empty when it can. The window loads such a value into
// its box as it is, so that the operator sees it; the run is refused when it starts.
QString settingRefusal(SettingsKey key, const SettingValue& value);
