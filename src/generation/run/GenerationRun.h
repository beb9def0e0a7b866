// One generation run over the period's orders and the commissions it writes: level
// commissions ("PEDIDO") up the sponsor chain and the graduation bonus ("BONIFICACAO").
// Its front end (the window, the command) owns one run; the run talks to it only through
// RunWindow.
#pragma once

#include "claim/RunGuard.h"
#include "database/DatabaseSession.h"
#include "rules/BatchWalkSource.h"
#include "rules/GraduationBonus.h"
#include "rules/LevelCommissions.h"
#include "rules/WalkObserver.h"
#include "rules/WalkRoute.h"
#include "run/BatchReader.h"
#include "run/BatchWritePlan.h"
#include "run/Clock.h"
#include "run/DatabaseRecordWriter.h"
#include "run/DiscardingRecordWriter.h"
#include "run/LiveWalkValues.h"
#include "run/PreviewRecordWriter.h"
#include "run/QuietWalkEffects.h"
#include "run/RunWalkEffects.h"
#include "run/StatementRunner.h"
#include "run/StepWalkSource.h"

#include <QList>
#include <QSqlQuery>
#include <deque>

class RunObserver;
class RunWindow;
class ServerPort;

class GenerationRun {
public:
    // Orders read and written together, at most: their facts are a fraction of a second old
    // when their writes are sent, and a batch's memory stays small whatever the period.
    static constexpr int DefaultBatchOrders = 100;

    explicit GenerationRun(RunWindow& window);
    GenerationRun(const GenerationRun&) = delete;
    GenerationRun& operator=(const GenerationRun&) = delete;

    void setClock(Clock clock) { m_clock = std::move(clock); }
    // Told of what every run does from now on; it must outlive the runs.
    void setObserver(RunObserver& observer) { m_statements.setObserver(observer); }
    // A preview walks the same orders with the same reads and decisions and writes nothing
    // (PreviewRecordWriter); it also reports the open records a run would leave.
    void setPreview(bool preview);
    // Told of every decision of the walks from now on (the explanation of an order); it must
    // outlive the runs.
    void setWalkObserver(WalkObserver& observer) {
        m_walkObserver = &observer;
        routeStepByStep();
    }
    // Only these orders of the period are walked (the explanation of orders); empty: all.
    void setOrders(const QList<qint64>& pedidos) { m_pedidos = pedidos; }
    // The program that runs it, as a run that meets this one is told ("QuarvelAutomatico",
    // "quarvel-gerar").
    void setProgram(const QString& program) { m_guard.setProgram(program); }
    // Orders per batch; 0 walks every order step by step, one statement per fact, as on a
    // server that cannot take a batch's statements.
    void setBatchOrders(int orders) { m_batchOrders = orders; }

    void ProcessaPedidos();

    DatabaseSession& session() { return m_session; }
    // ExecutaSQL and the display of the statements' failures.
    StatementRunner& statements() { return m_statements; }
    LevelCommissions& levelCommissions() { return m_levels; }
    GraduationBonus& graduationBonus() { return m_bonus; }
    RunGuard& guard() { return m_guard; }

private:
    bool prepareConnection(ServerPort& port);
    bool openConnection();
    void walkOrders();
    // Whether this run reads by batches: asked of the server once; told when it walks step by
    // step instead.
    bool decideBatchReads();
    // The next order of the period, or false at the end.
    bool nextOrder(WalkObserver::Order& order);
    // One order as the run walks it: the window let through, the progress bar, both walks,
    // the observers told.
    void walkOrder(const WalkObserver::Order& order);
    // Lets the window through before an order, keeps the run's hold on the database, and
    // steps the bar.
    void letOrderIn();
    // The rest of walkOrder, on the route as it is.
    void walkLetInOrder(const WalkObserver::Order& order);
    // Both walks of a paid order, on the route as it is.
    void walkPaidOrder(const WalkObserver::Order& order);
    // Walks a batch: read together, written together. Returns how many of its orders were
    // walked; the rest come again in the next batch.
    int walkBatch(const QList<WalkObserver::Order>& batch);
    // The route of a step-by-step walk: statements as each fact is needed, writes one by one.
    void routeStepByStep();

    RunWindow& m_window;
    Clock m_clock;
    DatabaseSession m_session;
    StatementRunner m_statements;
    RunGuard m_guard; // one run at a time on the database
    DatabaseRecordWriter m_databaseWriter;
    PreviewRecordWriter m_previewWriter;
    BatchingRecordWriter* m_writer; // one of the two above, for the whole run
    WalkObserver* m_walkObserver = &WalkObserver::none();
    QList<qint64> m_pedidos; // empty: every order of the period
    QSqlQuery Query;         // the period's orders, read whole before the walk
    struct OrderColumns {
        int codigo, cliente, supervisor, valor, juros, perccomissao, dataEncerrado, compraMinima;
    } m_columns{};
    std::deque<WalkObserver::Order> m_pending; // taken for a batch and not walked yet
    int m_ordersWalked = 0;                    // of this run, wholly

    // The walks and what they read from and report to.
    WalkRoute m_route;
    StepWalkSource m_stepSource;
    LiveWalkValues m_liveValues;
    RunWalkEffects m_effects;
    LevelCommissions m_levels;
    GraduationBonus m_bonus;

    // Reading and writing by batches.
    int m_batchOrders = DefaultBatchOrders;
    qsizetype m_packetBytes = 0; // the most a multi-statement of writes may take
    BatchReader m_batchReader;
    BatchWalkSource m_batchSource;
    QuietWalkEffects m_quietEffects;
    DiscardingRecordWriter m_discardingWriter;
    BatchWriteCollector m_collector;
    BatchWriteReplay m_replay;
};
