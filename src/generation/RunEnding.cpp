// A run of ProcessaPedidos, however it ends.
#include "RunEnding.h"

#include "GenerationRun.h"

#include "Errors.h"
#include "FailureMessage.h"

// Runs ProcessaPedidos and turns what it throws into a RunEnding, so the caller reads a value; a
// SilentAbort leaves the failure text empty.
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
