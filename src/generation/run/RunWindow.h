// What a generation run needs from its front end (the window, or the command standing in for
// it): the settings' values, typed, asked for at each use so that an edit made in the window
// while a run lets events through counts from then on (the connection's once, as the run
// starts); the progress bar; modal message boxes; letting pending events through; closing the
// window. The front end turns its own text into these values; the run reads no text. The road
// goes one way: the front end answers the run with values, never with an exception.
#pragma once

#include "rules/BaseDate.h"
#include "run/RunConnection.h"

#include <QString>

class RunWindow {
public:
    virtual ~RunWindow() = default;

    // The server, the port, the database, the login and how it crosses the network (TLS, its CA
    // and the time-out). An empty host: no run at all. A port that is not a whole number, or a
    // network whose settings are `unreadable`: the run ends silently.
    virtual RunConnection connection() const = 0;
    virtual BaseDate baseDate() const = 0;     // the start of the period
    virtual qint64 movementType() const = 0;   // above 0: only orders of this type
    virtual qint64 company() const = 0;        // written into the records (empresa)
    virtual qint64 commissionUser() const = 0; // written into the records (usuario)
    // Why the company or the user code cannot be written into the records (a code the table's
    // columns cannot hold), in the operator's words; empty when they can. A run that meets a
    // refusal stops before it connects.
    virtual QString valuesRefusal() const { return QString(); }

    virtual void resetProgress(int maximum) = 0; // position 0
    virtual void advanceProgress() = 0;
    // Puts the bar back at `position` (never beyond where it is): a batch's orders step the bar
    // as they are let in, and it stands on each of them again as their writes are finished.
    virtual void setProgressPosition(int position) = 0;

    // Modal message box captioned with the application title; returns once it is closed.
    virtual void showMessage(const QString& text) = 0;
    // A failed statement's box, `message` as ExecutaSQL shows it; `named` is the same failure
    // with the order and the member named, for a front end that writes lines instead of
    // opening a box (the command's standard error).
    virtual void showStatementFailure(const QString& message, const QString& named) {
        Q_UNUSED(named);
        showMessage(message);
    }
    // Once per order.
    virtual void processEvents() = 0;
    // Again and again while the run waits on the server before the walk (connecting and
    // reading the period's orders), a few milliseconds apart.
    virtual void processEventsWhileWaiting() = 0;
    // Closes the window at the end of a walk, which saves the settings. Throws nothing: a close
    // the window refuses (the settings could not be saved) is the window's to show and to
    // answer, the run has ended either way.
    virtual void closeWindow() = 0;
};
