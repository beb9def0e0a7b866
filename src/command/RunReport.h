// The summary the command prints at the end of a run: a title, when it ran, the figures
// the run log writes (RunFigures) and the members with the largest totals.
#pragma once

#include "run/RunSummary.h"

#include <QString>

// `title` names what was run: a run, or a preview that wrote nothing. The server's messages
// in it are scrubbed of `password`.
// How many of the largest members the report lists.
inline constexpr int ReportedMembers = 10;

QString runReportText(const QString& title, const RunSummary& summary, const QString& password,
                      int topCount = ReportedMembers);
