// The statement that fits the session's sql_mode to the run's statements, sent once right
// after the connection opens.
#pragma once

#include <QString>

// Takes ANSI_QUOTES and ONLY_FULL_GROUP_BY out of the session's sql_mode, with the
// combination modes that would bring them back, and keeps every other word as it was.
QString sessionModeStatement();
