// The claim on a cluster node, where the server refuses its user-level locks (they would
// hold on one node only): one row of the program's own table `quarvel_execucao`, written by
// a transaction that Galera certifies against every node's, so that of two runs taking it at
// once on two nodes exactly one commits. A holder renews its row while it runs; a row not
// renewed for the bound is free again, which frees the database of a run that died.
//
// The row also names the node it was taken on and the holder's connection there, which holds a
// lock of that node as long as it lives. The node is named by its address among the cluster's
// members, where they list one (no_cluster, as an earlier version wrote and reads it), and by the
// UUID the cluster gave it when it last started, with its name (no_membro): a cluster set up
// with the defaults lists no address, and a node restarted at its address is a new member. A run
// that finds the row's node gone from the Primary Component (by its UUID where the user may read
// mysql.wsrep_cluster_members, else by its address), back as a new member, or (on the same node)
// that lock let go, knows the holder has ended and takes the row over at once, by the same
// transaction.
#pragma once

#include "claim/ClaimKeeper.h"
#include "claim/RunIdentity.h"
#include "database/ClusterMembership.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

class TableClaim : public ClaimKeeper {
public:
    TableClaim(QSqlDatabase& db, const RunIdentity& identity, int boundSeconds);

    std::optional<RunHolder> take() override;
    ClaimCheck check() override;
    void release() override;
    std::optional<RunHolder> currentHolder() override;

    // The statement that creates the table, as the program runs it and as a database's
    // administrator is asked to run it for a user that may not.
    static QString createStatement();
    // The statement that gives a table of an older program the columns of the node.
    static QString upgradeStatement();
    // The statement that gives a table of an older program the column of the node's member.
    static QString memberUpgradeStatement();

private:
    // The columns the table has, from the oldest program's to this one's.
    enum class Shape {
        Bare,      // none of the node's
        Addressed, // no_cluster and conexao
        Full,      // and no_membro
    };
    struct Attempt {
        QSqlError failure; // valid when a statement failed; the transaction is then rolled back
        std::optional<RunHolder> holder;
    };
    // One try at the row: insert it, or take it over when its holder stopped renewing it or
    // has ended, and read back whose it is, all in one transaction.
    Attempt takeOnce();
    // The insert of this run's row that takes an existing row over when its renewal is older
    // than the bound or its holder, whose token is `ended` (may be empty), has ended.
    QString takeStatement(const QString& ended) const;
    // Binds this run's values to takeStatement()'s placeholders, in order.
    void bindTakeValues(QSqlQuery& query) const;
    // Runs `sql`, whose one placeholder is this run's token; false with the query's error.
    bool runWithToken(QSqlQuery& query, const QString& sql) const;
    // Creates the table; throws DatabaseError with the statement to run when the user may not.
    void createTable();
    // Adds the node's columns to a table of an older program; where the user may not, the
    // claim goes on with the columns there are, and a holder's node is known as far as they tell.
    void upgradeTable();
    // Adds a column with `statement`; true when the table has it now.
    bool addColumns(const QString& statement);
    // The shape of the table as the server describes it.
    void readShape();
    // Reads the cluster's members and how this node is named among them.
    void readMembers();
    // Takes this node's lock for the holder's connection, where the server grants it.
    void lockNode();
    void unlockNode();
    // Whether the node's lock is still held by connection `connectionId`.
    bool holderConnectionAlive(qint64 connectionId);
    // Where the node of `holder`, with its connection `connectionId` there, stands now; sets
    // the statement to grant where the user may not read the members.
    RunHolder::NodeState nodeStateOf(RunHolder& holder, qint64 connectionId);
    // The token of the row when its holder has ended (its node left, or its connection to
    // this node is gone): the row may then be taken over at once. Empty otherwise.
    QString endedHolderToken();
    // The columns read of a row for its holder, after its token, in the order holderAt() reads them.
    QString holderColumns() const;
    // The holder in the row whose token is at column 0, its node's state not yet known; its
    // connection on that node in `connectionId`.
    RunHolder holderAt(const QSqlQuery& query, qint64& connectionId) const;
    // What no_membro holds of this run's node: its token (an older program that takes the row
    // over leaves the column as it was, and the token tells whose it is), the node's UUID and
    // name; empty where the node has no UUID.
    QString memberText() const;

    QSqlDatabase& m_db;
    RunIdentity m_identity;
    int m_boundSeconds;
    QString m_token;             // this run's mark on the row, unique to it
    Shape m_shape = Shape::Full; // what the table has, as far as the statements found out
    bool m_membersRead = false;
    ClusterMembership m_membership;  // not a cluster on a single server
    QString m_membersGrant;          // where the user may not read the members: the statement
    qint64 m_nodeLockConnection = 0; // this connection, while it holds the node's lock
};
