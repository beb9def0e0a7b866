// Keeping the password out of every text the program writes for others to read: the run
// log, the command's report, its standard output and standard error. A server's or client
// library's message may quote what it was given, so every such text passes through here.
#pragma once

#include <QString>

// `text` with every occurrence of `password` replaced by asterisks; unchanged when the
// password is empty.
QString scrubPassword(const QString& text, const QString& password);
