// The application title: the caption of every error display and message box of the program.
#pragma once

#include <QString>

// The trailing blank belongs to the title.
inline const QString AppTitle = QStringLiteral("Quarvel Automatico ");
