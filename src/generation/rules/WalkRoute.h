// What a walk reads from and reports to: its source of facts, the writer of its records, the
// observer of its decisions, the run's effects (a closed record kept, the empty level table)
// and the values written into the records. A run's walk of an order (run/walk/OrderWalk) makes
// its routes by name and may take another between two members of a walk (after a message box,
// the rest of the order reads step by step).
#pragma once

#include <QDate>
#include <QString>
#include <QtGlobal>

class RecordWriter;
class WalkObserver;
class WalkSource;

// What the walks do beyond writing: tell the run's observer, stop the run.
class WalkEffects {
public:
    virtual ~WalkEffects() = default;
    virtual void closedRecordKept(qint64 pedido, qint64 membro, const QString& tipo) = 0;
    // Nothing can be paid without levels: a run stops here and never returns; a pass over a
    // batch that only gathers is stopped (walkStopped()), and the level walk returns at once.
    virtual void levelTableEmpty() = 0;
    // Whether levelTableEmpty() stopped the walk without ending the run: the walk of the order
    // goes no further.
    virtual bool walkStopped() const { return false; }
};

// The values a record takes from the run: the company and the commission user as the
// front end has them, and the date of the day.
class WalkValues {
public:
    virtual ~WalkValues() = default;
    virtual qint64 company() const = 0;
    virtual qint64 commissionUser() const = 0;
    virtual QDate today() const = 0;
};

struct WalkRoute {
    WalkSource* source = nullptr;
    RecordWriter* writer = nullptr;
    WalkObserver* events = nullptr;
    WalkEffects* effects = nullptr;
    const WalkValues* values = nullptr;
};
