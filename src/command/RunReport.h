// The summary the command prints at the end of a run: a title, when it ran, the figures
// the run log writes (RunFigures) and the members with the largest totals.
#pragma once

#include "RunSummary.h"

#include <QString>

// `title` names what was run (a future run that writes nothing gives its own title); the
// server's messages in it are scrubbed of `password`.
QString runReportText(const QString& title, const RunSummary& summary, const QString& password, int topCount = 10);
