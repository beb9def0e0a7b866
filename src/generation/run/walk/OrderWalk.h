// One order as a run walks it: the window let through, the run's hold on the database kept and
// the progress bar stepped; then both walks of a paid order on the route as it stands, and the
// observers and the writer told. Step by step the route reads each fact as it is needed and
// writes record by record; a batch points it elsewhere for a while (BatchWalk).
#pragma once

#include "rules/GraduationBonus.h"
#include "rules/LevelCommissions.h"
#include "rules/WalkObserver.h"
#include "rules/WalkRoute.h"
#include "run/Clock.h"
#include "run/walk/LiveWalkValues.h"
#include "run/walk/RunWalkEffects.h"
#include "run/walk/StepWalkSource.h"
#include "run/writers/BatchingRecordWriter.h"

class RunGuard;
class RunWindow;
class StatementRunner;

class OrderWalk {
public:
    OrderWalk(RunWindow& window, StatementRunner& statements, RunGuard& guard, const Clock& clock,
              BatchingRecordWriter& writer);
    OrderWalk(const OrderWalk&) = delete;
    OrderWalk& operator=(const OrderWalk&) = delete;

    // The writer of the run's records (the database, or the preview's), for the whole run.
    void setWriter(BatchingRecordWriter& writer);
    BatchingRecordWriter& writer() const { return *m_writer; }
    // Told of every order walked, and handed to the walks' effects; it must outlive the walk.
    void setObserver(RunObserver& observer);
    void setWalkObserver(WalkObserver& observer);
    WalkObserver& walkObserver() const { return *m_walkObserver; }

    // The route the walks take now; routeStepByStep() puts it back to the step-by-step one.
    WalkRoute& route() { return m_route; }
    void routeStepByStep();
    StepWalkSource& stepSource() { return m_stepSource; }
    LiveWalkValues& liveValues() { return m_liveValues; }
    RunWalkEffects& effects() { return m_effects; }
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
    // Both walks of a paid order, on the route as it stands.
    void walkPaid(const Order& order);

private:
    RunWindow& m_window;
    StatementRunner& m_statements;
    RunGuard& m_guard;
    BatchingRecordWriter* m_writer;
    RunObserver* m_observer = &RunObserver::none();
    WalkObserver* m_walkObserver = &WalkObserver::none();
    WalkRoute m_route;
    StepWalkSource m_stepSource;
    LiveWalkValues m_liveValues;
    RunWalkEffects m_effects;
    LevelCommissions m_levels;
    GraduationBonus m_bonus;
    int m_ordersWalked = 0;
};
