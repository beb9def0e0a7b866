// One generation run over the period's orders and the commissions it writes: level
// commissions ("PEDIDO") up the sponsor chain and the graduation bonus ("BONIFICACAO").
// Its front end (the window, the command) owns one run; the run talks to it only through
// RunWindow.
#pragma once

#include "Clock.h"
#include "DatabaseRecordWriter.h"
#include "DatabaseSession.h"
#include "GraduationBonus.h"
#include "LevelCommissions.h"
#include "PreviewRecordWriter.h"
#include "RunGuard.h"
#include "WalkObserver.h"

#include <QList>
#include <QSqlQuery>

class RunObserver;
class RunWindow;
class ServerPort;

class GenerationRun {
public:
    explicit GenerationRun(RunWindow& window);
    GenerationRun(const GenerationRun&) = delete;
    GenerationRun& operator=(const GenerationRun&) = delete;

    void setClock(Clock clock) { m_clock = std::move(clock); }
    // Told of what every run does from now on; it must outlive the runs.
    void setObserver(RunObserver& observer) { m_session.setObserver(observer); }
    // A preview walks the same orders with the same reads and decisions and writes nothing
    // (PreviewRecordWriter); it also reports the open records a run would leave.
    void setPreview(bool preview);
    // Told of every decision of the walks from now on (the explanation of an order); it must
    // outlive the runs.
    void setWalkObserver(WalkObserver& observer);
    // Only these orders of the period are walked (the explanation of orders); empty: all.
    void setOrders(const QList<qint64>& pedidos) { m_pedidos = pedidos; }
    // The program that runs it, as a run that meets this one is told ("QuarvelAutomatico",
    // "quarvel-gerar").
    void setProgram(const QString& program) { m_guard.setProgram(program); }

    void ProcessaPedidos();

    DatabaseSession& session() { return m_session; }
    LevelCommissions& levelCommissions() { return m_levels; }
    GraduationBonus& graduationBonus() { return m_bonus; }
    RunGuard& guard() { return m_guard; }

private:
    bool prepareConnection(ServerPort& port);
    bool openConnection();
    void walkOrders();

    RunWindow& m_window;
    Clock m_clock;
    DatabaseSession m_session;
    RunGuard m_guard; // one run at a time on the database
    DatabaseRecordWriter m_databaseWriter;
    PreviewRecordWriter m_previewWriter;
    RecordWriter* m_writer; // one of the two above, for the whole run
    WalkObserver* m_walkObserver = &WalkObserver::none();
    QList<qint64> m_pedidos; // empty: every order of the period
    QSqlQuery Query;         // the period's orders, read whole before the walk
    LevelCommissions m_levels;
    GraduationBonus m_bonus;
};
