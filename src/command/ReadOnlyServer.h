// Whether the server --check reached can take a run's writes, decided from its variables
// (read_only, super_read_only where the server has it, innodb_read_only) and whether it
// replicates from another server. Kept apart from the reading, so that a server of every shape
// can be tested without being one.
#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

class ReadOnlyServer {
public:
    // `variables`: name in lower case to value, as SHOW GLOBAL VARIABLES gives them; a name
    // the server does not have is absent. `replica`: whether the replication status returned
    // a row; empty when it could not be read (a user without the privilege), which says
    // nothing. One line per reason the run cannot write there, saying what to do.
    static QStringList reasons(const QMap<QString, QString>& variables, std::optional<bool> replica);
};
