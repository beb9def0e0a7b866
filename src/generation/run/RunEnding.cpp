// How a run ended.
#include "run/RunEnding.h"

// Sorts outcomes two ways for the front ends; LevelTableEmpty is in neither group, since it
// unwinds the run but its message has already been shown.
bool RunEnding::failed() const {
    switch (outcome) {
    case Outcome::StatementFailed:
    case Outcome::Stopped:
    case Outcome::Refused:
    case Outcome::ClaimLost:
        return true;
    case Outcome::NotRun:
    case Outcome::Completed:
    case Outcome::NotConnected:
    case Outcome::LevelTableEmpty:
        return false;
    }
    return false;
}

bool RunEnding::returned() const {
    return outcome == Outcome::NotRun || outcome == Outcome::Completed || outcome == Outcome::NotConnected;
}
