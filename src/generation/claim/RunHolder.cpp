// The holder of an ERP database in the operator's words.
#include "claim/RunHolder.h"

#include "core/DateFormat.h"

// Fixed text, details() and a full stop: with nothing known of the holder, details() is empty and
// the sentence still reads whole. RunGuard::refusalMessage() appends text that brings its own
// leading blank, so this one ends at the full stop.
QString RunHolder::refusalMessage() const {
    return QStringLiteral("Outra geração de comissões está gravando neste banco") + details() + QLatin1Char('.');
}

QString RunHolder::runningNowMessage() const {
    return QStringLiteral("Uma geração de comissões está gravando neste banco agora") + details() + QLatin1Char('.');
}

QString RunHolder::noneRunningMessage() {
    return QStringLiteral("Nenhuma geração de comissões está gravando neste banco agora.");
}

// Needs no WHERE because the table holds one row at most (chave = 1). It also removes the claim of
// a run still going: that run's next check finds no row with its token and ends it as a lost
// claim.
QString RunHolder::freeStatement() {
    return QStringLiteral("DELETE FROM quarvel_execucao;");
}

QString RunHolder::claimDetails() const {
    // Only TableClaim fills in the renewal, so a lock's holder, or the blank one returned after
    // repeated deadlocks, gets no claim text.
    if (!renewed.isValid())
        return {};
    // The expiry is the renewal plus the reading run's own bound: renewed at 19:40:02 with 300
    // seconds, it shows 19:45:02.
    QString text = QStringLiteral(" A posse do banco foi renovada pela última vez em %1 e vale até %2, se não for "
                                  "renovada antes; ")
                       .arg(formatDateTime(renewed), formatDateTime(expiresBy));
    const QString label = nodeLabel();
    switch (nodeState) {
    case NodeState::Unknown:
        // The row may name a node even when this state is Unknown, for instance when the reader's
        // membership view shows no cluster.
        if (label.isEmpty())
            text += QStringLiteral("não se sabe por qual nó do cluster a geração que a tem grava.");
        else
            text += QStringLiteral("a geração que a tem grava pelo nó %1, e não se sabe agora se esse nó ainda está "
                                   "no cluster.")
                        .arg(label);
        break;
    case NodeState::InCluster:
        text += QStringLiteral("a geração que a tem grava pelo nó %1, que está no cluster agora.").arg(label);
        break;
    case NodeState::NotInCluster:
        text += QStringLiteral("a geração que a tem gravava pelo nó %1, que não está mais no cluster: a próxima "
                               "geração toma o banco de imediato.")
                    .arg(label);
        break;
    // Found by asking the reader's own server who has the lock, so it is known only on the
    // holder's node; hence the takeover promised is through that node alone.
    case NodeState::HolderEnded:
        text += QStringLiteral("a geração que a tem gravava pelo nó %1, e a conexão dela com esse nó acabou: a "
                               "próxima geração por esse nó toma o banco de imediato.")
                    .arg(label);
        break;
    case NodeState::Restarted:
        text += QStringLiteral("a geração que a tem gravava pelo nó %1, que foi reiniciado desde então e voltou ao "
                               "cluster como um novo membro: a próxima geração toma o banco de imediato.")
                    .arg(label);
        break;
    case NodeState::MembersUnreadable:
        text += QStringLiteral("a geração que a tem grava pelo nó %1, mas o usuário desta geração não pode ler os "
                               "membros do cluster (mysql.wsrep_cluster_members), e por isso não se sabe se esse nó "
                               "ainda está no cluster: a posse só passa a outra geração quando vencer o prazo. Para "
                               "que passe assim que o nó sair do cluster, o administrador do banco ")
                    .arg(label);
        text += membersGrant.isEmpty() ? QStringLiteral("dá a esse usuário SELECT em mysql.wsrep_cluster_members.")
                                       : QStringLiteral("executa: ") + membersGrant;
        break;
    }
    // The row is replicated, so a delete on one node frees the database on all of them.
    return text +
           QStringLiteral(" Se tiver certeza de que aquela geração não está mais rodando, libere o banco agora "
                          "executando, em qualquer nó do cluster: ") +
           freeStatement();
}

QString RunHolder::nodeLabel() const {
    if (!node.isEmpty())
        return node;
    // With neither UUID nor name the label is empty, which claimDetails() tests for.
    if (nodeUuid.isEmpty())
        return nodeName;
    return nodeName.isEmpty() ? nodeUuid : nodeName + QStringLiteral(" (") + nodeUuid + u')';
}

// Each part carries its own leading separator, so those missing leave no gap: connection 57 alone
// gives ", pela conexão 57 do servidor".
QString RunHolder::details() const {
    QString text;
    if (since.isValid())
        text += QStringLiteral(" desde ") + formatDateTime(since);
    if (!computer.isEmpty()) {
        text += QStringLiteral(", no computador ") + computer;
        if (!program.isEmpty())
            text += QStringLiteral(" (") + program + QLatin1Char(')');
    } else if (!program.isEmpty()) {
        text += QStringLiteral(", pelo programa ") + program;
    }
    // Without a computer the server's connection is all there is to name: what the
    // database's administrator looks for in the process list.
    if (computer.isEmpty() && connectionId > 0)
        text += QStringLiteral(", pela conexão %1 do servidor").arg(connectionId);
    return text;
}
