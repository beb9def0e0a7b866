// A server that stops answering.
#include "database/ServerSilence.h"

#include "database/ConnectionLoss.h"

#include <QSqlError>

namespace {
// The library waits the whole time-out for each read before it gives up; a loss that came
// sooner was something else (the server closed the connection, or was stopped). The margin
// only absorbs the clocks' rounding.
constexpr qint64 ClockMarginMs = 250;
} // namespace

bool isServerSilence(const QSqlError& error, qint64 elapsedMs, int timeoutSeconds) {
    return timeoutSeconds > 0 && isConnectionLoss(error) && elapsedMs >= timeoutSeconds * qint64(1000) - ClockMarginMs;
}

QString serverSilenceMessage(int timeoutSeconds) {
    const QString limit =
        timeoutSeconds == 1 ? QStringLiteral("1 segundo") : QStringLiteral("%1 segundos").arg(timeoutSeconds);
    return QStringLiteral("o servidor parou de responder: nada chegou em %1 (TEMPO_LIMITE), e a conexão foi "
                          "encerrada. Confira a rede e o servidor; se um comando SQL da geração leva mais que "
                          "isso (como a seleção dos pedidos num período grande), aumente TEMPO_LIMITE em ERP.INI "
                          "ou use --tempo-limite SEGUNDOS")
        .arg(limit);
}
