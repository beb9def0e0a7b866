// A run of ProcessaPedidos, however it ends.
#include "run/RunEnding.h"

#include "run/GenerationRun.h"
#include "run/RunSummary.h"

#include "core/Errors.h"
#include "core/FailureMessage.h"

// Turns however ProcessaPedidos ends into a value; SilentAbort is caught ahead of the catch-all,
// which would otherwise give it a failure message.
RunEnding runToEnd(GenerationRun& run, const QString& unknownFailure) {
    RunEnding ending;
    try {
        run.ProcessaPedidos();
    } catch (const SilentAbort&) {
        ending.way = RunEnding::Way::SilentlyAborted;
    } catch (...) {
        ending.way = RunEnding::Way::Failed;
        ending.failure = currentFailureMessage(unknownFailure);
    }
    return ending;
}

void RunEnding::tellFailureTo(RunSummary& summary) const {
    // Only the text is set: a summary whose outcome is Stopped can carry a failure too.
    if (failed() && summary.outcome != RunSummary::Outcome::StatementFailed)
        summary.failure = failure;
}
