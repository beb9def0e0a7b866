// What a settings key's text reads as: text, a whole number, or a date (null when blank).
#pragma once

#include <QDate>
#include <QString>

#include <variant>

using SettingValue = std::variant<QString, qint64, QDate>;

struct SettingReading {
    SettingValue value;
    // The text was not of the key's form and `value` is what the window falls back to (0 for
    // TIPOMOVIMENTO, blank for DATABASE): the file is read so, as it always was; an option on
    // the command line is refused instead, so that a typo never widens a scheduled run.
    bool fallback = false;
};
