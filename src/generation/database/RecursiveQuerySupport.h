// Whether a server runs WITH RECURSIVE, told by its version() text: MariaDB from 10.2.2, MySQL
// from 8.0.1. A text that cannot be read says no, so the run walks step by step as on any
// older server.
#pragma once

#include <QString>

bool serverRunsRecursiveQueries(const QString& version);
