// quarvel-gerar --check: connects and says, line by line, whether a run can work, and what
// to do where it cannot: the connection (the server's version, its encryption and what was
// verified, the login method), the tables and columns the statements name, the
// privileges, the level table, the server's sql_mode, the indexes the per-member lookups
// need; what would make a run's writes fail (a column of comissao_clie no insert fills, a
// table there only in another letter case, a server that takes no writes) and column types
// that make it read the wrong value; whether a run is writing now, and on a cluster node the
// node's state, the causal reads a run's session asks for, how a run's claim names the node
// and whether the user may read the cluster's members (with the grant to run where not); and
// the values of the period that a run could not write (UnwritableValues), each named. It only
// reads (information_schema, a count, the server's variables and status): nothing in the
// database changes, not even through a trial insert.
#pragma once

#include "command/ConsoleOutput.h"
#include "command/ErpSchema.h"
#include "database/ConnectionSettings.h"
#include "rules/BaseDate.h"

#include <QMap>
#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>

struct ClusterMembership;

class SetupCheck {
public:
    // `settingsNotes`: what the settings file said that a run reads otherwise (CommandSettings::notes()).
    // `passwordHadCapitals`: the password as given had capitals (CommandSettings::passwordHadCapitals()).
    SetupCheck(const ConnectionSettings& connection, ConsoleOutput& console,
               const QStringList& settingsNotes = QStringList(), bool passwordHadCapitals = false);
    ~SetupCheck();
    SetupCheck(const SetupCheck&) = delete;
    SetupCheck& operator=(const SetupCheck&) = delete;

    // The period a run would walk, whose values are checked (the server's month by default).
    void setPeriod(const BaseDate& base, qint64 movementType);

    // Prints the lines; returns ExitCompleted when a run can work, ExitNotConnected without
    // a connection, ExitUsage when something must be fixed first.
    int run();

private:
    void ok(const QString& text);
    void fix(const QString& text);
    // Something a run can live with, but slowly.
    void advise(const QString& text);
    void info(const QString& text);
    // `text` from the server or the client library, scrubbed of the password (PasswordScrub).
    QString outside(const QString& text) const;
    // The rows of `sql`, each its columns; false with the server's message in `error`.
    bool rows(const QString& sql, QList<QStringList>& result, QString& error);

    // The server's version, how the connection is encrypted and verified, the login method.
    void checkServer();
    void checkEncryption();
    void checkLoginMethod();
    // The variables the checks below decide by (lower_case_table_names, read_only, ...).
    void readServerVariables();
    // The schema in two statements; then the tables and columns, the columns no insert fills,
    // the column types.
    void checkColumns();
    void checkInsertFillsEveryColumn();
    void checkColumnTypes();
    // The user's privileges on this database, read once; false with m_grantsError set.
    bool readGrants();
    bool hasPrivilege(const QString& table, const QString& privilege) const;
    void checkPrivileges();
    void checkServerWrites();
    void checkLevelTable();
    void checkSqlMode();
    void checkIndexes();
    bool checkCluster();
    // How a run's claim names this node and whether the user reads the cluster's members, which
    // decide how soon a run takes over the database of one whose node has gone.
    void checkClusterMembers();
    // How the claim names this node among the cluster's members: by its UUID, by its address.
    void reportNodeNaming(const ClusterMembership& membership);
    // Whether the user may read the members, and with `grant` how an administrator lets it.
    void reportMembersReading(const ClusterMembership& membership, const QString& grant);
    void checkRunningNow();
    // The period's dates and amounts a run could not write, last: it sets the run's own
    // sql_mode on the check's session.
    void checkPeriodValues();

    ConnectionSettings m_connection;
    ConsoleOutput& m_console;
    QString m_name;
    QSqlDatabase m_db;
    QStringList m_missingTables;        // named by the statements, not visible to the user
    QMap<QString, QString> m_variables; // lower-case name to value
    std::optional<QString> m_sqlMode;   // the session's, as a run's starts; empty when unreadable
    QString m_sqlModeError;
    ErpSchema m_schema;
    bool m_triggersRead = false;            // and every trigger of comissao_clie is visible to the user
    std::optional<QSet<QString>> m_granted; // "table|PRIVILEGE", table "" for every table
    QString m_grantsError;
    QStringList m_settingsNotes;
    bool m_passwordHadCapitals = false;
    bool m_mustFix = false;
    bool m_clusterNode = false; // a failure is told as the cluster's (clusterFailureMessage)
    BaseDate m_base;
    qint64 m_movementType = 0;
};
