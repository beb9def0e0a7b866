// A node without quorum, in the operator's words.
#include "ClusterFailureMessage.h"

namespace {
const int ErUnknownComError = 1047; // what a Galera node answers while it is not part of the primary component
} // namespace

bool isNodeWithoutQuorum(int serverError, const QString& serverText) {
    // 1047 alone is "Unknown command" on any server; only Galera's text names WSREP.
    return serverError == ErUnknownComError && serverText.contains(QLatin1String("WSREP"), Qt::CaseInsensitive);
}

QString clusterFailureMessage(int serverError, const QString& serverText) {
    if (!isNodeWithoutQuorum(serverError, serverText))
        return serverText;
    return QStringLiteral("Este servidor é um nó de um cluster que perdeu o contato com os demais (ficou sem quórum) e "
                          "por isso não aceita consultas nem gravações: conecte-se a outro nó do cluster. "
                          "Mensagem do servidor: ") +
           serverText;
}
