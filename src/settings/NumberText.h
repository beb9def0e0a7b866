// How the whole-number boxes read text given to them from the settings, in the
// Brazilian-Portuguese number form.
#pragma once

#include <QString>

// Blanks dropped, "." thousands separators removed, "" counted as "0", the rest read with
// "," as the decimal separator and rounded half away from zero (2,5 -> 3; -2,5 -> -3).
// Throws AppError("'<cleaned text>' is not a valid floating point value").
qint64 numberBoxValueFromText(const QString& text);
