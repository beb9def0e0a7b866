// The generation run: connect with the front end's values, select the period's orders, walk them
// with the progress bar, pay each order's commissions, then close the window.
#include "run/GenerationRun.h"

#include "database/QueryValues.h"
#include "database/RecursiveQuerySupport.h"
#include "rules/CommissionKinds.h"
#include "rules/FrozenWalkValues.h"
#include "run/BatchedWriteSender.h"
#include "run/HelperThread.h"
#include "run/RunObserver.h"
#include "run/RunWindow.h"
#include "statements/BatchStatements.h"
#include "statements/OrderStatement.h"

#include "core/Errors.h"

#include <QScopeGuard>
#include <algorithm>

namespace {
// The writes of a batch go in multi-statements well under the server's packet limit: a
// statement over it drops the connection, and nothing would be left to fall back on.
qsizetype writePacketBytes(qint64 maxAllowedPacket) {
    constexpr qint64 Least = 16 * 1024;
    constexpr qint64 Most = 1024 * 1024;
    return static_cast<qsizetype>(std::clamp(maxAllowedPacket / 2, Least, Most));
}
} // namespace

GenerationRun::GenerationRun(RunWindow& window)
    : m_window(window), m_clock([] { return QDate::currentDate(); }), m_statements(m_session, window),
      m_guard(m_session), m_databaseWriter(m_statements), m_previewWriter(m_statements), m_writer(&m_databaseWriter),
      m_stepSource(m_statements), m_liveValues(window, m_clock), m_effects(m_statements, window), m_levels(m_route),
      m_bonus(m_route), m_batchReader(m_session), m_collector(*m_writer), m_replay(*m_writer) {
    // A message box may have stayed open for hours: another run may have the database now.
    m_statements.setAfterMessage([this] { m_guard.keepAfterWait(); });
    m_guard.setOnClaimLost([this](const QString& message) { m_statements.observer().claimLost(message); });
    // After a failed write of a batch the rest of its order goes today's road: facts read
    // afresh, one statement each, and writes one by one.
    m_replay.setOnDivert([this] {
        m_route.source = &m_stepSource;
        m_route.writer = m_writer;
        m_route.values = &m_liveValues;
    });
    routeStepByStep();
}

void GenerationRun::setPreview(bool preview) {
    m_writer = preview ? static_cast<BatchingRecordWriter*>(&m_previewWriter) : &m_databaseWriter;
    m_guard.setEnabled(!preview);
    m_collector.setTarget(*m_writer);
    m_replay.setTarget(*m_writer);
    routeStepByStep();
}

void GenerationRun::routeStepByStep() {
    m_route = {&m_stepSource, m_writer, m_walkObserver, &m_effects, &m_liveValues};
}

// Takes the connection's values from the front end; false when the port is not a whole
// number, with `port` as it was read.
bool GenerationRun::prepareConnection(ServerPort& port) {
    Query = QSqlQuery();
    m_stepSource.detach();
    port = m_window.port();
    if (!port.isNumber()) {
        m_session.close();
        return false;
    }
    m_session.prepare({m_window.hostText(), port.number(), m_window.databaseText(), m_window.userText(),
                       m_window.passwordText(), m_window.network()});
    return true;
}

// Reads no box: it runs on the helper thread.
bool GenerationRun::openConnection() {
    if (!m_session.open())
        return false;
    Query = QSqlQuery(m_session.connection());
    m_stepSource.attach();
    return true;
}

void GenerationRun::ProcessaPedidos() {
    if (m_window.hostText().isEmpty())
        return;
    RunObserver& observer = m_statements.observer();
    observer.runStarted(m_window.baseDate().since(), m_window.movementType());
    // Any failure to connect ends the run without a word: an unattended machine whose server
    // is down must not fill the screen with messages.
    ServerPort port;
    if (!prepareConnection(port)) {
        observer.connectionFailed(QStringLiteral("a porta \"%1\" não é um número inteiro").arg(port.text()));
        return;
    }
    // However the run ends, the next one may have the database.
    const auto release = qScopeGuard([this] { m_guard.release(); });
    try {
        walkOrders();
    } catch (const RunRefused&) {
        throw; // the observer knows
    } catch (const ClaimLost&) {
        throw;
    } catch (const AppError& error) {
        observer.runFailed(error.message());
        throw;
    }
}

void GenerationRun::walkOrders() {
    RunObserver& observer = m_statements.observer();
    const QString orders = orderStatement(m_window.baseDate(), m_window.movementType(), m_pedidos);

    // Connecting (up to the connect timeout on a host that does not answer) and selecting the
    // period's orders (seconds on years of orders) wait on the server; a helper thread does both
    // so that the window keeps answering. The client library lets a connection be used from any
    // thread, one at a time, and nothing else touches the session's connection until the helper
    // is done. The whole result is read before the walk: its row count is the progress bar's
    // maximum. The claim comes right after connecting, before the run reads or writes anything.
    bool connected = false;
    std::optional<QString> refusal;
    try {
        runOnHelperThread(m_window, [&] {
            connected = openConnection();
            if (connected)
                refusal = m_guard.take();
            if (connected && !refusal)
                m_session.exec(Query, orders);
        });
    } catch (const DatabaseError&) {
        // A server that fell silent before the walk has the road of one that never answered.
        if (!m_session.serverFellSilent())
            throw;
        connected = false;
    }
    if (!connected) {
        observer.connectionFailed(m_session.connectionFailure());
        return;
    }
    if (refusal) {
        observer.runRefused(*refusal);
        throw RunRefused(*refusal);
    }
    m_columns.codigo = columnIndex(Query, QStringLiteral("codigo"));
    m_columns.cliente = columnIndex(Query, QStringLiteral("cliente"));
    m_columns.supervisor = columnIndex(Query, QStringLiteral("supervisor"));
    m_columns.valor = columnIndex(Query, QStringLiteral("valor"));
    m_columns.juros = columnIndex(Query, QStringLiteral("juros"));
    m_columns.perccomissao = columnIndex(Query, QStringLiteral("perccomissao"));
    m_columns.dataEncerrado = columnIndex(Query, QStringLiteral("data_encerrado"));
    m_columns.compraMinima = columnIndex(Query, QStringLiteral("compra_minima"));

    const int count = Query.size() > 0 ? Query.size() : 0;
    observer.ordersSelected(count);
    m_window.resetProgress(count);
    m_writer->walkStarted();
    m_pending.clear();
    m_ordersWalked = 0;
    routeStepByStep();
    const auto stepByStepAfter = qScopeGuard([this] {
        m_pending.clear();
        m_batchSource.clear();
        routeStepByStep();
    });
    WalkObserver::Order order;
    if (count > 0 && decideBatchReads()) {
        for (;;) {
            QList<WalkObserver::Order> batch;
            while (batch.size() < m_batchOrders && nextOrder(order))
                batch << order;
            if (batch.isEmpty())
                break;
            const int walked = walkBatch(batch);
            for (int i = int(batch.size()) - 1; i >= walked; --i)
                m_pending.push_front(batch[i]);
        }
    } else {
        while (nextOrder(order))
            walkOrder(order);
    }
    m_writer->walkEnded();
    Query.finish();
    Query.clear();
    m_guard.release();
    observer.runCompleted();
    m_window.closeWindow();
}

bool GenerationRun::decideBatchReads() {
    if (m_batchOrders <= 0)
        return false;
    QString version;
    qint64 packet = 0;
    try {
        m_session.lookup(serverLimitsStatement(), [&](QSqlQuery& query) {
            if (query.next()) {
                version = textAt(query, 0);
                packet = codeAt(query, 1);
            }
        });
    } catch (const DatabaseError& error) {
        m_statements.observer().walkingStepByStep(
            QStringLiteral("a versão do servidor não pôde ser lida (%1)").arg(error.message()));
        return false;
    }
    if (!serverRunsRecursiveQueries(version)) {
        m_statements.observer().walkingStepByStep(
            QStringLiteral("o servidor (%1) não lê consultas recursivas (WITH RECURSIVE)").arg(version));
        return false;
    }
    m_packetBytes = writePacketBytes(packet);
    return true;
}

bool GenerationRun::nextOrder(WalkObserver::Order& order) {
    if (!m_pending.empty()) {
        order = m_pending.front();
        m_pending.pop_front();
        return true;
    }
    if (!Query.next())
        return false;
    order = WalkObserver::Order();
    order.pedido = codeAt(Query, m_columns.codigo);
    order.comprador = codeAt(Query, m_columns.cliente);
    order.patrocinador = codeAt(Query, m_columns.supervisor);
    order.valor = numberAt(Query, m_columns.valor);
    order.juros = numberAt(Query, m_columns.juros);
    order.valorLiquido = order.valor - order.juros;
    order.percComissao = numberAt(Query, m_columns.perccomissao);
    order.compraMinima = numberAt(Query, m_columns.compraMinima);
    order.encerrado = dateAt(Query, m_columns.dataEncerrado);
    order.paid = order.valorLiquido > 0;
    return true;
}

void GenerationRun::walkOrder(const WalkObserver::Order& order) {
    letOrderIn();
    walkLetInOrder(order);
}

void GenerationRun::letOrderIn() {
    m_window.processEvents();
    m_guard.keepBetweenOrders();
    m_window.advanceProgress();
}

void GenerationRun::walkLetInOrder(const WalkObserver::Order& order) {
    m_route.events->orderTaken(order);
    if (order.paid)
        walkPaidOrder(order);
    m_statements.observer().orderWalked(order.pedido, order.paid);
    m_writer->orderWalked(order.pedido);
    ++m_ordersWalked;
}

void GenerationRun::walkPaidOrder(const WalkObserver::Order& order) {
    double maximoGraduacao = 0;
    const QDate& encerrado = order.encerrado;
    m_levels.LancaComissaoNiveis(order.pedido, order.comprador, order.compraMinima, order.valorLiquido, encerrado,
                                 encerrado, encerrado, order.percComissao, LevelCommissionKind, QStringLiteral("S"));
    m_bonus.LancaBonificacao(order.pedido, order.patrocinador, maximoGraduacao, order.valorLiquido);
}

// A batch's facts are read first, in a few statements. The walks then go over the batch three
// times with those facts: to find which purchases they ask for (read next); order by order,
// with the window let through and the record values of that moment, to gather the writes they
// make (sent together); and for real, with the same values, each write finished from its own
// results, with the progress bar, messages and observers as a step-by-step walk has them. A
// read that fails, or facts that do not hold what a walk asks for, walk the batch step by step
// instead, before anything of it is written.
int GenerationRun::walkBatch(const QList<WalkObserver::Order>& batch) {
    const auto restore = qScopeGuard([this] {
        m_batchSource.clear();
        routeStepByStep();
    });
    const auto walkStepByStep = [&](const QString& why) {
        m_statements.observer().batchReadFailed(why);
        m_batchSource.clear();
        routeStepByStep();
        for (const WalkObserver::Order& order : batch)
            walkOrder(order);
        return int(batch.size());
    };
    const QString incomplete = QStringLiteral("as cadeias de patrocinadores do lote não puderam ser lidas inteiras");

    try {
        m_batchReader.readFacts(batch, LevelCommissionKind, m_batchSource);
        m_route = {&m_batchSource, &m_discardingWriter, &WalkObserver::none(), &m_quietEffects, &m_liveValues};
        m_batchSource.setDiscovering(true);
        try {
            for (const WalkObserver::Order& order : batch) {
                if (order.paid)
                    walkPaidOrder(order);
            }
        } catch (const PassStopped&) {
        }
        m_batchSource.setDiscovering(false);
        m_batchReader.readPurchases(m_batchSource);
    } catch (const DatabaseError& error) {
        return walkStepByStep(error.message());
    } catch (const BatchIncomplete&) {
        return walkStepByStep(incomplete);
    }

    // An edit in the window while it is let through counts from the next order on, as in a
    // step-by-step walk: each order's values are those of the moment it was let in.
    QVector<FrozenWalkValues> values(batch.size());
    m_collector.clear();
    m_route.writer = &m_collector;
    int gathered = 0;
    try {
        while (gathered < batch.size()) {
            const WalkObserver::Order& order = batch[gathered];
            letOrderIn();
            values[gathered] = FrozenWalkValues(m_liveValues);
            m_route.values = &values[gathered];
            ++gathered;
            if (order.paid)
                walkPaidOrder(order);
        }
    } catch (const PassStopped&) {
    } catch (const BatchIncomplete&) {
        return walkStepByStep(incomplete);
    }

    const QVector<BatchedWriteResult> results = sendBatchedWrites(m_session, m_collector.writes(), m_packetBytes);
    m_replay.start(m_collector.writes(), results);
    m_collector.clear();
    m_route = {&m_batchSource, &m_replay, m_walkObserver, &m_effects, nullptr};
    for (int i = 0; i < gathered; ++i) {
        m_route.values = &values[i];
        // The bar stepped over the batch as its orders were let in; it stands on each order
        // again as the order's writes are finished, so that a failure is shown with the bar on
        // its own order.
        m_window.setProgressPosition(m_ordersWalked + 1);
        walkLetInOrder(batch[i]);
        if (m_replay.diverted())
            return i + 1;
    }
    return gathered;
}
