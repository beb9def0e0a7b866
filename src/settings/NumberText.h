// How the whole-number boxes read text given to them from the settings, in the
// Brazilian-Portuguese number form.
#pragma once

#include <QString>

// Blanks dropped, "." thousands separators removed, "" counted as "0", the rest read with
// "," as the decimal separator and rounded half away from zero (2,5 -> 3; -2,5 -> -3).
// Throws AppError("'<cleaned text>' is not a valid floating point value").
qint64 numberBoxValueFromText(const QString& text);
// A code as an operator types it on a command line: blanks around it, an optional sign, then
// digits, with "." only between groups of three. Such a text reads the same in the box, with
// nothing rounded away: "1,5" (which the box takes as 2) or "1.5" (15) is not one.
bool isWholeCodeText(const QString& text);
