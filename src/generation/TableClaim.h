// The claim on a cluster node, where the server refuses its user-level locks (they would
// hold on one node only): one row of the program's own table `quarvel_execucao`, written by
// a transaction that Galera certifies against every node's, so that of two runs taking it at
// once on two nodes exactly one commits. A holder renews its row while it runs; a row not
// renewed for the bound is free again, which frees the database of a run that died.
#pragma once

#include "ClaimKeeper.h"
#include "RunIdentity.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>

class TableClaim : public ClaimKeeper {
public:
    TableClaim(QSqlDatabase& db, const RunIdentity& identity, int boundSeconds);

    std::optional<RunHolder> take() override;
    bool stillHeld() override;
    void release() override;
    std::optional<RunHolder> currentHolder() override;

    // The statement that creates the table, as the program runs it and as a database's
    // administrator is asked to run it for a user that may not.
    static QString createStatement();

private:
    struct Attempt {
        QSqlError failure; // valid when a statement failed; the transaction is then rolled back
        std::optional<RunHolder> holder;
    };
    // One try at the row: insert it, or take it over when its holder stopped renewing it, and
    // read back whose it is, all in one transaction.
    Attempt takeOnce();
    // Runs `sql`, whose one placeholder is this run's token; false with the query's error.
    bool runWithToken(QSqlQuery& query, const QString& sql) const;
    // Creates the table; throws DatabaseError with the statement to run when the user may not.
    void createTable();

    QSqlDatabase& m_db;
    RunIdentity m_identity;
    int m_boundSeconds;
    QString m_token; // this run's mark on the row, unique to it
};
