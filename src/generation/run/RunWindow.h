// What a generation run needs from its front end (the window, or the command standing in for
// it): the settings' values, typed, asked for at each use so that an edit made in the window
// while a run lets events through counts from then on; the progress bar; modal message boxes;
// letting pending events through; closing the window. The front end turns its own text into
// these values; the run reads no text.
#pragma once

#include "database/NetworkSettings.h"
#include "database/ServerPort.h"
#include "rules/BaseDate.h"

#include <QString>

class RunWindow {
public:
    virtual ~RunWindow() = default;

    virtual QString hostText() const = 0;     // the server; empty: no run at all
    virtual QString databaseText() const = 0; // the database name
    virtual ServerPort port() const = 0;      // not a whole number: the run ends silently
    virtual QString userText() const = 0;     // the database user, as it logs in
    virtual QString passwordText() const = 0; // the database password, as it logs in
    // TLS, its CA and the time-out; `unreadable` set: the run ends silently, as without a port
    virtual NetworkSettings network() const = 0;
    virtual BaseDate baseDate() const = 0;     // the start of the period
    virtual qint64 movementType() const = 0;   // above 0: only orders of this type
    virtual qint64 company() const = 0;        // written into the records (empresa)
    virtual qint64 commissionUser() const = 0; // written into the records (usuario)

    virtual void resetProgress(int maximum) = 0; // position 0
    virtual void advanceProgress() = 0;
    // Puts the bar back at `position` (never beyond where it is): a batch's orders step the bar
    // as they are let in, and it stands on each of them again as their writes are finished.
    virtual void setProgressPosition(int position) = 0;

    // Modal message box captioned with the application title; returns once it is closed.
    virtual void showMessage(const QString& text) = 0;
    // Once per order.
    virtual void processEvents() = 0;
    // Again and again while the run waits on the server before the walk (connecting and
    // reading the period's orders), a few milliseconds apart.
    virtual void processEventsWhileWaiting() = 0;
    // Closes the window, which saves the settings. When the close is refused (the settings
    // could not be saved, which the window has already shown), throws SilentAbort so that
    // the run still counts as failed.
    virtual void closeWindow() = 0;
};
