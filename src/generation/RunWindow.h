// What a generation run needs from the window: the boxes' values, read at each use so
// that an edit made while a run lets events through counts from then on; the progress
// bar; modal message boxes; letting pending events through; closing the window.
#pragma once

#include <QDate>
#include <QString>

class RunWindow {
public:
    virtual ~RunWindow() = default;

    virtual QString hostText() const = 0;      // host
    virtual QString databaseText() const = 0;  // banco
    virtual QString portText() const = 0;      // porta
    virtual QString userText() const = 0;      // Edit1
    virtual QString passwordText() const = 0;  // Edit2
    virtual QString baseDateText() const = 0;  // DateEdit1, "  /  /    " when blank
    virtual QDate baseDate() const = 0;        // DateEdit1 as a date: 30/12/1899 when not a valid date
    virtual qint64 movementType() const = 0;   // tipomovimento
    virtual qint64 company() const = 0;        // empresa
    virtual qint64 commissionUser() const = 0; // usuario

    virtual void resetProgress(int maximum) = 0; // position 0
    virtual void advanceProgress() = 0;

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
