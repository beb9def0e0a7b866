// The holder of an ERP database in the operator's words.
#include "claim/RunHolder.h"

#include "core/DateFormat.h"

// details() brings its own leading blank or comma, so it joins the sentence directly; for a
// default RunHolder, which take() returns when it never saw the holder, it adds nothing and the
// full stop follows at once.
QString RunHolder::refusalMessage() const {
    return QStringLiteral("Outra geração de comissões está gravando neste banco") + details() + QLatin1Char('.');
}

QString RunHolder::runningNowMessage() const {
    return QStringLiteral("Uma geração de comissões está gravando neste banco agora") + details() + QLatin1Char('.');
}

QString RunHolder::noneRunningMessage() {
    return QStringLiteral("Nenhuma geração de comissões está gravando neste banco agora.");
}

// No WHERE is needed, as the table keeps a single row (chave = 1). A holder still running finds
// its token gone at its next check() and gets NotOurs.
QString RunHolder::freeStatement() {
    return QStringLiteral("DELETE FROM quarvel_execucao;");
}

QString RunHolder::claimDetails() const {
    // ServerLockClaim never sets this time, so its holders end here.
    if (!renewed.isValid())
        return {};
    QString text = QStringLiteral(" A posse do banco foi renovada pela última vez em %1 e vale até %2, se não for "
                                  "renovada antes; ")
                       .arg(formatDateTime(renewed), formatDateTime(expiresBy));
    switch (nodeState) {
    case NodeState::Unknown:
        text += QStringLiteral("não se sabe por qual nó do cluster a geração que a tem grava.");
        break;
    case NodeState::InCluster:
        text += QStringLiteral("a geração que a tem grava pelo nó %1, que está no cluster agora.").arg(node);
        break;
    case NodeState::NotInCluster:
        text += QStringLiteral("a geração que a tem gravava pelo nó %1, que não está mais no cluster: a próxima "
                               "geração toma o banco de imediato.")
                    .arg(node);
        break;
    // Seen only from the holder's own node, whose lock tells that the connection ended; from
    // another node the same row reads InCluster and lapses by the bound.
    case NodeState::HolderEnded:
        text += QStringLiteral("a geração que a tem gravava pelo nó %1, e a conexão dela com esse nó acabou: a "
                               "próxima geração por esse nó toma o banco de imediato.")
                    .arg(node);
        break;
    }
    // The statement comes last and brings its own semicolon, so no full stop follows it.
    return text +
           QStringLiteral(" Se tiver certeza de que aquela geração não está mais rodando, libere o banco agora "
                          "executando, em qualquer nó do cluster: ") +
           freeStatement();
}

QString RunHolder::details() const {
    // Each part starts with its own separator, so any may be missing: with only connectionId 42
    // known, the result is ", pela conexão 42 do servidor".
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
