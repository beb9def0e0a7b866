// How a front end's run of ProcessaPedidos ended. Nothing a run throws may leave the front
// end (the window's event loop, the command's exit status): a run's failure ends the run, not
// the program.
#pragma once

#include <QString>

class GenerationRun;
class RunSummary;

struct RunEnding {
    enum class Way {
        Returned,        // ProcessaPedidos returned normally
        SilentlyAborted, // the run had already told why it stopped (SilentAbort)
        Failed,          // anything else it threw
    };
    Way way = Way::Returned;
    QString failure; // Failed: the failure's message

    bool returned() const { return way == Way::Returned; }
    bool failed() const { return way == Way::Failed; }
    // Gives `summary` the failure of a run that Failed, unless it holds a failed statement's
    // own, which it was told in the server's words.
    void tellFailureTo(RunSummary& summary) const;
};

// Runs ProcessaPedidos of `run` to its end; a failure that carries no message of its own reads
// as `unknownFailure`.
RunEnding runToEnd(GenerationRun& run, const QString& unknownFailure);
