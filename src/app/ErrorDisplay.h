// The program's default display of a failure: a modal error box captioned with the
// application title.
#pragma once

#include <QString>

class QWidget;

// The message as the error box shows it: a period is added at its end unless it is empty
// or already ends with a period or a character that sorts before one (a blank, "!", ",",
// "-", ...).
QString withFinalPeriod(const QString& message);

// Shows the message in a modal box with an error icon and an OK button; returns once the
// operator has closed it. `parent` may be null (no window shown yet).
void showErrorDisplay(QWidget* parent, const QString& message);
