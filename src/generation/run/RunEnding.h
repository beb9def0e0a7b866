// How a run ended: decided once, by the run itself as ProcessaPedidos ends (whether it returns
// or a failure unwinds it), and told to its observer (RunObserver::runEnded()). The front ends
// read it rather than the failure that unwound the run: nothing a run throws may leave them
// (the window's event loop, the command's exit status), a run's failure ends the run, not the
// program.
#pragma once

#include <QString>

struct RunEnding {
    enum class Outcome {
        NotRun,          // the host was empty: nothing was tried
        Completed,       // every order walked
        NotConnected,    // the connection was refused or the server did not answer
        LevelTableEmpty, // nothing can be paid without levels (the run showed why)
        StatementFailed, // a statement failed and ended the run
        Stopped,         // the run ended for another reason: the window's codes, an unexpected failure
        Refused,         // another run held the database: nothing was written
        ClaimLost,       // the run lost its hold on the database halfway and stopped writing
    };

    Outcome outcome = Outcome::NotRun;
    // In the log's and the report's words: the connection's reason, the statement's message
    // with its order and member named, why the run met another.
    QString failure;
    // What the front end shows of a failed run: the failure's own words, as the window's error
    // display always showed them.
    QString shown;

    static RunEnding of(Outcome outcome, const QString& failure = QString(), const QString& shown = QString()) {
        return {outcome, failure, shown};
    }

    // The run ended by a failure the front end shows (or, for Refused, says in its own line).
    bool failed() const;
    // ProcessaPedidos returned: the run did what it could (a run that could not connect
    // included), and a timed start need not try again.
    bool returned() const;
};
