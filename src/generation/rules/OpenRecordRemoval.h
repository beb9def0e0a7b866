// The removal of a member's open records that a new record replaces, and what its failure does.
#pragma once

#include "rules/OpenRecordKey.h"

struct OpenRecordRemoval {
    enum class OnFailure {
        // Run through the statement runner: the failure is shown, the member gets no new
        // record and the walk goes on (level commissions).
        ShowAndSkipMember,
        // The failure ends the run with the server's message (graduation bonus).
        EndRun,
    };

    OpenRecordKey key;
    OnFailure onFailure = OnFailure::EndRun;
};
