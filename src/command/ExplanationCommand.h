// quarvel-gerar --explicar PEDIDO[,PEDIDO...]: the run's own walk over the orders asked about,
// with the preview's writer (nothing written, no lock beyond the running statement), told to
// an ExplanationRecorder and printed by explanationText(). It takes no part in the run log: it
// changes nothing and answers one question.
#pragma once

#include <QList>
#include <QString>

class CommandSettings;
class ConsoleOutput;
class ExplanationRecorder;
class GenerationRun;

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
    // The preview's walk over the orders asked about, told to `recorder`, to its end.
    static void walk(GenerationRun& generation, ExplanationRecorder& recorder);
    // Why the walk stopped before its end: the empty level table or the failure; empty when it
    // did not.
    static QString stoppedReason(const ExplanationRecorder& recorder);
    // Reads what the walk does not say into `recorder`; the failure's message, or empty.
    QString readDetails(GenerationRun& generation, ExplanationRecorder& recorder) const;

    const CommandSettings& m_settings;
    ConsoleOutput& m_console;
};
