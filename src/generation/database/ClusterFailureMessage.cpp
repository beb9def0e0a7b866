// A cluster node's failures in the operator's words.
#include "database/ClusterFailureMessage.h"

#include "database/ConnectionLoss.h"

namespace {
const int ErUnknownComError = 1047; // what a Galera node answers while it is not part of the primary component
const int ErLockDeadlock = 1213;    // on a cluster node, also a transaction that failed certification
} // namespace

bool isNodeWithoutQuorum(int serverError, const QString& serverText) {
    // 1047 alone is "Unknown command" on any server; only Galera's text names WSREP. A
    // transaction under way when the quorum goes fails with the provider's own words.
    return (serverError == ErUnknownComError && serverText.contains(QLatin1String("WSREP"), Qt::CaseInsensitive)) ||
           serverText.contains(QLatin1String("Not connected to Primary Component"), Qt::CaseInsensitive);
}

QString clusterFailureMessage(int serverError, const QString& serverText, bool clusterNode) {
    const QString server = QStringLiteral(" Mensagem do servidor: ") + serverText;
    if (isNodeWithoutQuorum(serverError, serverText))
        return QStringLiteral("Este servidor é um nó de um cluster que perdeu o contato com os demais (ficou sem "
                              "quórum) e por isso não aceita consultas nem gravações: conecte-se a outro nó do "
                              "cluster.") +
               server;
    if (!clusterNode)
        return serverText;
    if (isConnectionLossError(serverError))
        return QStringLiteral("A conexão com o nó do cluster acabou: o nó parou, saiu do cluster ou ficou fora de "
                              "alcance. Conecte-se a outro nó do cluster e gere de novo; a posse do banco que esta "
                              "geração tinha passa à próxima geração assim que o nó deixa o cluster.") +
               server;
    if (serverError == ErLockDeadlock)
        return QStringLiteral("Outro nó do cluster gravou os mesmos registros ao mesmo tempo e o cluster desfez a "
                              "transação desta geração (falha de certificação), mesmo depois de repeti-la: gere de "
                              "novo; os registros abertos são refeitos.") +
               server;
    return serverText;
}
