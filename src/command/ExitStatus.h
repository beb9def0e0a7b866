// The exit statuses of quarvel-gerar, for the scheduler that starts it.
#pragma once

#include "run/RunSummary.h"

enum ExitStatus : int {
    ExitCompleted = 0,           // every order walked, no statement failed
    ExitCompletedWithErrors = 1, // every order walked, but a closed-record check or a removal failed
    ExitUsage = 2,               // bad option or settings, or --check found something to fix
    ExitNotConnected = 3,        // no connection to the server
    ExitLevelTableEmpty = 4,     // nivel_comissao is empty
    ExitStatementFailed = 5,     // a statement failed and ended the run
    ExitCsvFailed = 6,           // the --csv file could not be created, written or put in place
    ExitRefused = 7,             // another run was writing to the database: this one wrote nothing
    ExitRecordsListed = 8,       // --conferir listed records (after --remover: those that stayed)
};

// The status of a walk that ended with `outcome`, for a run and an explanation alike. A run
// whose walk completed with failed checks or removals is told apart by the run's command
// (ExitCompletedWithErrors); an explanation answers its question all the same.
ExitStatus exitStatusOf(RunSummary::Outcome outcome);
