// The holder of an ERP database in the operator's words.
#include "RunHolder.h"

QString RunHolder::refusalMessage() const {
    return QStringLiteral("Outra geração de comissões está gravando neste banco") + details() + QLatin1Char('.');
}

QString RunHolder::runningNowMessage() const {
    return QStringLiteral("Uma geração de comissões está gravando neste banco agora") + details() + QLatin1Char('.');
}

QString RunHolder::noneRunningMessage() {
    return QStringLiteral("Nenhuma geração de comissões está gravando neste banco agora.");
}

QString RunHolder::details() const {
    QString text;
    if (since.isValid())
        text += QStringLiteral(" desde ") + since.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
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
