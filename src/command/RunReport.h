// The summary the command prints at the end of a run: a title, when it ran, the figures
// the run log writes (RunFigures) and the members with the largest totals.
#pragma once

#include "RunSummary.h"

#include <QString>

// `title` names what was run: a run, or a preview that wrote nothing.
QString runReportText(const QString& title, const RunSummary& summary, int topCount = 10);
