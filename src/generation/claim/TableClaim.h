// The claim on a cluster node, where the server refuses its user-level locks (they would
// hold on one node only): one row of the program's own table `quarvel_execucao`, written by
// a transaction that Galera certifies against every node's, so that of two runs taking it at
// once on two nodes exactly one commits. A holder renews its row while it runs; a row not
// renewed for the bound is free again, which frees the database of a run that died.
//
// The row also names the node it was taken on (its address among the cluster's members) and
// the holder's connection there, which holds a lock of that node as long as it lives. A run
// that finds the row's node gone from the Primary Component, or (on the same node) that lock
// let go, knows the holder has ended and takes the row over at once, by the same transaction.
#pragma once

#include "claim/ClaimKeeper.h"
#include "claim/RunIdentity.h"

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

private:
    struct Attempt {
        QSqlError failure; // valid when a statement failed; the transaction is then rolled back
        std::optional<RunHolder> holder;
    };
    // One try at the row: insert it, or take it over when its holder stopped renewing it or
    // has ended, and read back whose it is, all in one transaction.
    Attempt takeOnce();
    // Runs `sql`, whose one placeholder is this run's token; false with the query's error.
    bool runWithToken(QSqlQuery& query, const QString& sql) const;
    // Creates the table; throws DatabaseError with the statement to run when the user may not.
    void createTable();
    // Adds the node's columns to a table of an older program; where the user may not, the
    // claim goes on without them and a holder's node stays unknown.
    void upgradeTable();
    // Reads the cluster's members and this node's address among them.
    void readMembers();
    // Takes this node's lock for the holder's connection, where the server grants it.
    void lockNode();
    void unlockNode();
    // Whether the node's lock is still held by connection `connectionId`.
    bool holderConnectionAlive(qint64 connectionId);
    RunHolder::NodeState nodeStateOf(const QString& node, qint64 connectionId);
    // The token of the row when its holder has ended (its node left, or its connection to
    // this node is gone): the row may then be taken over at once. Empty otherwise.
    QString endedHolderToken();
    // The columns read of a row for its holder, in the order holderAt() reads them.
    QString holderColumns() const;
    // The holder in the row at column `first`, its node's state not yet known; its
    // connection on that node in `connectionId`.
    RunHolder holderAt(const QSqlQuery& query, int first, qint64& connectionId) const;

    QSqlDatabase& m_db;
    RunIdentity m_identity;
    int m_boundSeconds;
    QString m_token;         // this run's mark on the row, unique to it
    bool m_oldShape = false; // the table lacks the node's columns and may not be given them
    bool m_membersRead = false;
    QStringList m_members;           // the Primary Component's members; empty on a single server
    QString m_ownNode;               // this node's address among them; empty: unknown
    qint64 m_nodeLockConnection = 0; // this connection, while it holds the node's lock
};
