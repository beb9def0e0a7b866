// The exit status of each way a walk ends.
#include "command/ExitStatus.h"

ExitStatus exitStatusOf(RunSummary::Outcome outcome) {
    switch (outcome) {
    case RunSummary::Outcome::Completed:
        return ExitCompleted;
    case RunSummary::Outcome::NotConnected:
        return ExitNotConnected;
    case RunSummary::Outcome::LevelTableEmpty:
        return ExitLevelTableEmpty;
    case RunSummary::Outcome::NotRun:
        return ExitUsage;
    case RunSummary::Outcome::Refused:
        return ExitRefused;
    // A run that lost its claim stopped halfway, as one whose statement failed: what it wrote
    // stays, and the period needs a run that ends well, as after a 5.
    case RunSummary::Outcome::ClaimLost:
    case RunSummary::Outcome::StatementFailed:
    case RunSummary::Outcome::Stopped:
        break;
    }
    return ExitStatementFailed;
}
