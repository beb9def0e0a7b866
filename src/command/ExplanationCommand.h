// quarvel-gerar --explicar PEDIDO[,PEDIDO...]: the run's own walk over the orders asked about,
// with the preview's writer (nothing written, no lock beyond the running statement), told to
// an ExplanationRecorder and printed by explanationText(). It takes no part in the run log: it
// changes nothing and answers one question.
#pragma once

#include <QList>
#include <QString>

class CommandSettings;
class ConsoleOutput;

class ExplanationCommand {
public:
    ExplanationCommand(const CommandSettings& settings, ConsoleOutput& console);

    // "1001,1002": positive whole numbers joined by commas, blanks around them allowed; each
    // order once, in the order given. False with `error` set (in the operator's words).
    static bool parseOrders(const QString& text, QList<qint64>& pedidos, QString& error);

    // Returns the exit status: 0 every order explained, 3 no connection, 4 the level table
    // empty once an order needs it, 5 a statement failed.
    int run(const QList<qint64>& pedidos);

private:
    const CommandSettings& m_settings;
    ConsoleOutput& m_console;
};
