// One generation run over the period's orders and the commissions it writes: level
// commissions ("PEDIDO") up the sponsor chain and the graduation bonus ("BONIFICACAO").
// Its front end (the window, the command) owns one run; the run talks to it only through
// RunWindow.
#pragma once

#include "claim/RunGuard.h"
#include "database/DatabaseSession.h"
#include "rules/GraduationBonus.h"
#include "rules/LevelCommissions.h"
#include "rules/WalkObserver.h"
#include "run/Clock.h"
#include "run/RunEnding.h"
#include "run/RunObserver.h"
#include "run/StatementRunner.h"
#include "run/batch/BatchWalk.h"
#include "run/walk/OrderWalk.h"
#include "run/walk/PeriodOrders.h"
#include "run/writers/DatabaseRecordWriter.h"
#include "run/writers/PreviewRecordWriter.h"
#include "statements/StoredAmounts.h"

#include <QList>
#include <exception>
#include <optional>

class RunObserver;
class RunWindow;
struct RunConnection;

class GenerationRun {
public:
    static constexpr int DefaultBatchOrders = BatchWalk::DefaultOrdersPerBatch;

    explicit GenerationRun(RunWindow& window);
    GenerationRun(const GenerationRun&) = delete;
    GenerationRun& operator=(const GenerationRun&) = delete;

    void setClock(Clock clock) { m_clock = std::move(clock); }
    // Told of what every run does from now on; it must outlive the runs.
    void setObserver(RunObserver& observer);
    // A preview walks the same orders with the same reads and decisions and writes nothing
    // (PreviewRecordWriter); it also reports the open records a run would leave.
    void setPreview(bool preview);
    // Told of every decision of the walks from now on (the explanation of an order); it must
    // outlive the runs.
    void setWalkObserver(WalkObserver& observer) { m_walk.setWalkObserver(observer); }
    // Only these orders of the period are walked (the explanation of orders); empty: all.
    void setOrders(const QList<qint64>& pedidos) { m_pedidos = pedidos; }
    // The program that runs it, as a run that meets this one is told ("QuarvelAutomatico",
    // "quarvel-gerar").
    void setProgram(const QString& program) { m_guard.setProgram(program); }
    // Orders per batch; 0 walks every order step by step, one statement per fact, as on a
    // server that cannot take a batch's statements.
    void setBatchOrders(int orders) { m_batches.setOrdersPerBatch(orders); }

    // Runs over the period's orders. How the run ended is decided here, once, as it ends, and told
    // to the observer (RunObserver::runEnded()) before anything leaves it: a failure then goes
    // on unwinding to the caller (a statement's DatabaseError, RunRefused, ClaimLost, the
    // SilentAbort of an empty level table, whose box the run has shown).
    void ProcessaPedidos();
    // How the last ProcessaPedidos ended.
    const RunEnding& ending() const { return m_ending; }
    // The words of a failure that carries none of its own ("falha desconhecida" unless set).
    void setUnknownFailure(const QString& text) { m_unknownFailure = text; }

    DatabaseSession& session() { return m_session; }
    // ExecutaSQL and the display of the statements' failures.
    StatementRunner& statements() { return m_statements; }
    // Where the walks' records go; a walk driven from outside a run ends each order with
    // orderWalked(), which commits it.
    RecordWriter& writer() { return m_walk.writer(); }
    LevelCommissions& levelCommissions() { return m_walk.levelCommissions(); }
    GraduationBonus& graduationBonus() { return m_walk.graduationBonus(); }
    RunGuard& guard() { return m_guard; }

private:
    // The run up to its end when nothing unwinds it.
    RunEnding walkThePeriod();
    // The end of a run that `failure` unwound: what is left of it on the server stopped, and its
    // observer told of a failed statement.
    RunEnding endingOfFailure(const std::exception_ptr& failure);
    // Takes the connection the front end gave; false when its port is not a whole number.
    bool prepareConnection(const RunConnection& connection);
    // Reads no box: it runs on the helper thread.
    bool openConnection();
    // Connects, claims the database and selects the period's orders, letting the window
    // through meanwhile; the run's end when it ends there without a word (not connected).
    std::optional<RunEnding> selectOrders();
    void walkOrders();
    // The run gave up on its connection while the server may still have been working on what
    // it sent (DatabaseSession::abandonedOnServer()): ends that work there (ServerStatementStop)
    // before the run reports, then gives the writer the point where it may confirm which of
    // its writes in flight committed (RunRecordWriter::afterServerStop()), then tells the
    // observer what was cut and how. Nothing when the run did not give up on a statement.
    void stopAbandonedWork();

    RunWindow& m_window;
    RunObserver* m_observer; // the run's own, handed to the walk, the batches and the writers
    RunEnding m_ending;
    QString m_unknownFailure = QStringLiteral("falha desconhecida");
    Clock m_clock;
    DatabaseSession m_session;
    StatementRunner m_statements;
    RunGuard m_guard; // one run at a time on the database
    DatabaseRecordWriter m_databaseWriter;
    PreviewRecordWriter m_previewWriter;
    StoredAmounts m_storedAmounts; // read at each connection
    QList<qint64> m_pedidos;       // empty: every order of the period
    PeriodOrders m_orders;
    OrderWalk m_walk;
    BatchWalk m_batches;
};

// Runs ProcessaPedidos of `run` to its end and says how it ended; nothing it throws leaves here.
// A failure that carries no message of its own reads as `unknownFailure`.
RunEnding runToEnd(GenerationRun& run, const QString& unknownFailure);
