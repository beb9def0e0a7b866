// The run that holds an ERP database, as far as the server lets another run know it, and the
// one place where it is put into words for the operator.
#pragma once

#include <QDateTime>
#include <QString>

struct RunHolder {
    // Where a cluster's claim row stands with the node it was taken on.
    enum class NodeState {
        Unknown,           // the row names no node (a single server, or a row of an older program),
                           // or the node's membership cannot be told now
        InCluster,         // the node is a member of the Primary Component now
        NotInCluster,      // the node has left it: the next run takes the database at once
        HolderEnded,       // the node is there, but the holder's connection to it has ended
        Restarted,         // the node is back at its address, but as a new member: the holder
                           // ended with its old life, and the next run takes the database at once
        MembersUnreadable, // the node is named by its member's UUID alone, and the reader's user
                           // may not read the members: the claim holds for its bound
    };

    QString computer;        // the holder's computer, or the address the server sees; empty: unknown
    QString program;         // empty: unknown
    QDateTime since;         // the server's time the holder took the database; invalid: unknown
    qint64 connectionId = 0; // the holder's connection on the server; 0: unknown
    // A cluster's claim row only: when it was last renewed and when, not renewed, it lapses
    // (the server's times; invalid on a single server, whose lock lasts as its connection).
    QDateTime renewed;
    QDateTime expiresBy;
    QString node;     // the address of the node it was taken on; empty: unknown
    QString nodeUuid; // the UUID the cluster gave that node when it last started; empty: unknown
    QString nodeName; // that node's wsrep_node_name; empty: unknown
    NodeState nodeState = NodeState::Unknown;
    // With MembersUnreadable: the statement that lets the reader's user read the members.
    QString membersGrant;

    // Why a run writes nothing: "Outra geração de comissões está gravando neste banco desde
    // 15/12/2026 19:40:02, no computador PC-01 (quarvel-gerar)."
    QString refusalMessage() const;
    // The set-up check's line while a run is going on.
    QString runningNowMessage() const;
    // On a cluster, what is known of the claim and how to free it at once, after either
    // message (with a leading blank); empty where nothing more is known (a single server).
    QString claimDetails() const;
    // The set-up check's line when none is.
    static QString noneRunningMessage();
    // The statement that frees a cluster's database at once.
    static QString freeStatement();

    // The node as the operator is told of it: its address where it has one among the members,
    // else its name and its member's UUID ("node2 (a87247e1-…)"); empty when unknown.
    QString nodeLabel() const;

private:
    // What is known of the holder, each part only when known: " desde …, no computador … (…)".
    QString details() const;
};
