// One order as a run walks it: the window let through, the run's hold on the database kept and
// the progress bar stepped; then both walks of a paid order on the route taken, and the
// observers and the writer told. The walk offers its routes by name and keeps their parts:
// step by step it reads each fact as it is needed and writes record by record; a batch
// (BatchWalk) takes the batch's routes for a while, then puts the step-by-step one back.
#pragma once

#include "rules/FrozenWalkValues.h"
#include "rules/GraduationBonus.h"
#include "rules/LevelCommissions.h"
#include "rules/WalkObserver.h"
#include "rules/WalkRoute.h"
#include "run/Clock.h"
#include "run/walk/LiveWalkValues.h"
#include "run/walk/QuietWalkEffects.h"
#include "run/walk/RunWalkEffects.h"
#include "run/walk/StepWalkSource.h"
#include "run/writers/DiscardingRecordWriter.h"
#include "run/writers/RunRecordWriter.h"

class RunGuard;
class RunWindow;
class StatementRunner;

class OrderWalk {
public:
    // The route the walks take, by what it is for.
    enum class Route {
        // Facts read one statement each, the run's writer, observers and effects, the values as
        // the window has them: a run's own road.
        StepByStep,
        // A batch's facts, nothing written or told, the values as the window has them: which
        // purchases the batch's walks ask for.
        Discovering,
        // A batch's facts, each write handed to the batch's gatherer, nothing told, the values
        // held for the order: the writes the batch sends together.
        Gathering,
        // A batch's facts, each write finished from what the server answered to it, told as
        // step by step, the values held for the order: the real walk of a batch's order.
        Replaying,
    };

    OrderWalk(RunWindow& window, StatementRunner& statements, RunGuard& guard, const Clock& clock,
              RunRecordWriter& writer);
    OrderWalk(const OrderWalk&) = delete;
    OrderWalk& operator=(const OrderWalk&) = delete;

    // The writer of the run's records (the database, or the preview's), for the whole run.
    void setWriter(RunRecordWriter& writer);
    RunRecordWriter& writer() const { return *m_writer; }
    // Told of every order walked, and handed to the walks' effects; it must outlive the walk.
    void setObserver(RunObserver& observer);
    void setWalkObserver(WalkObserver& observer);

    Route route() const { return m_taken; }
    void routeStepByStep();
    // `source` holds the batch's facts; it must outlive the route.
    void routeDiscovering(WalkSource& source);
    // `gatherer` keeps the writes; `values` (those of the moment the order was let in) must
    // outlive the route.
    void routeGathering(WalkSource& source, RecordWriter& gatherer, const FrozenWalkValues& values);
    // `replay` finishes the gathered writes; `values` are those the order was gathered with.
    void routeReplaying(WalkSource& source, RecordWriter& replay, const FrozenWalkValues& values);
    // The record values as the window has them now, held for an order of a batch.
    FrozenWalkValues valuesNow() const { return FrozenWalkValues(m_liveValues); }

    // The step-by-step reads' statements on the session's open connection; let go with
    // detach() before the connection closes.
    void attach() { m_stepSource.attach(); }
    void detach() { m_stepSource.detach(); }

    LevelCommissions& levelCommissions() { return m_levels; }
    GraduationBonus& graduationBonus() { return m_bonus; }

    // Orders of this run walked wholly.
    int ordersWalked() const { return m_ordersWalked; }
    void restartCount() { m_ordersWalked = 0; }

    // letIn() and finish() in one.
    void walk(const Order& order);
    // Lets the window through before an order, keeps the run's hold on the database, and
    // steps the bar.
    void letIn();
    // The rest of an order let in: its walks, and everyone told it was walked.
    void finish(const Order& order);
    // Both walks of a paid order, on the route taken.
    void walkPaid(const Order& order);
    // Whether a pass over a batch was stopped on purpose by the route's effects (an empty level
    // table) or its writer (a record that cannot be written); never on the run's own routes,
    // where such a stop ends the run.
    bool walkStopped() const;

private:
    void take(Route taken, const WalkRoute& route);

    RunWindow& m_window;
    RunGuard& m_guard;
    RunRecordWriter* m_writer;
    RunObserver* m_observer = &RunObserver::none();
    WalkObserver* m_walkObserver = &WalkObserver::none();
    StepWalkSource m_stepSource;
    LiveWalkValues m_liveValues;
    RunWalkEffects m_effects;
    QuietWalkEffects m_quietEffects;
    DiscardingRecordWriter m_discardingWriter;
    Route m_taken = Route::StepByStep;
    WalkRoute m_route;
    LevelCommissions m_levels;
    GraduationBonus m_bonus;
    int m_ordersWalked = 0;
};
