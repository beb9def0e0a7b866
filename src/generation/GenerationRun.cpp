// The generation run: connect with the front end's values, select the period's orders, walk them
// with the progress bar, pay each order's commissions, then close the window.
#include "GenerationRun.h"

#include "HelperThread.h"
#include "OrderStatement.h"
#include "QueryValues.h"
#include "RunObserver.h"
#include "RunWindow.h"

#include "Errors.h"

#include <QScopeGuard>

GenerationRun::GenerationRun(RunWindow& window)
    : m_window(window), m_clock([] { return QDate::currentDate(); }), m_session(window), m_guard(m_session),
      m_databaseWriter(m_session), m_previewWriter(m_session), m_writer(&m_databaseWriter),
      m_levels(m_session, *m_writer, window, m_clock), m_bonus(m_session, *m_writer, window, m_clock) {
    // A message box may have stayed open for hours: another run may have the database now.
    m_session.setAfterMessage([this] { m_guard.keepAfterWait(); });
}

void GenerationRun::setPreview(bool preview) {
    m_writer = preview ? static_cast<RecordWriter*>(&m_previewWriter) : &m_databaseWriter;
    m_guard.setEnabled(!preview);
    m_levels.setWriter(*m_writer);
    m_bonus.setWriter(*m_writer);
}

void GenerationRun::setWalkObserver(WalkObserver& observer) {
    m_walkObserver = &observer;
    m_levels.setWalkObserver(observer);
    m_bonus.setWalkObserver(observer);
}

// Takes the connection's values from the front end; false when the port is not a whole
// number, with `port` as it was read.
bool GenerationRun::prepareConnection(ServerPort& port) {
    Query = QSqlQuery();
    m_levels.detach();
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
    m_levels.attach();
    return true;
}

void GenerationRun::ProcessaPedidos() {
    if (m_window.hostText().isEmpty())
        return;
    RunObserver& observer = m_session.observer();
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
    RunObserver& observer = m_session.observer();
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
    const int codigo = columnIndex(Query, QStringLiteral("codigo"));
    const int cliente = columnIndex(Query, QStringLiteral("cliente"));
    const int supervisor = columnIndex(Query, QStringLiteral("supervisor"));
    const int valor = columnIndex(Query, QStringLiteral("valor"));
    const int juros = columnIndex(Query, QStringLiteral("juros"));
    const int perccomissao = columnIndex(Query, QStringLiteral("perccomissao"));
    const int dataEncerrado = columnIndex(Query, QStringLiteral("data_encerrado"));
    const int compraMinima = columnIndex(Query, QStringLiteral("compra_minima"));

    const int count = Query.size() > 0 ? Query.size() : 0;
    observer.ordersSelected(count);
    m_window.resetProgress(count);
    m_writer->walkStarted();
    while (Query.next()) {
        m_window.processEvents();
        m_guard.keepBetweenOrders();
        double maximoGraduacao = 0;
        m_window.advanceProgress();
        WalkObserver::Order order;
        order.pedido = codeAt(Query, codigo);
        order.comprador = codeAt(Query, cliente);
        order.patrocinador = codeAt(Query, supervisor);
        order.valor = numberAt(Query, valor);
        order.juros = numberAt(Query, juros);
        order.valorLiquido = order.valor - order.juros;
        order.percComissao = numberAt(Query, perccomissao);
        order.compraMinima = numberAt(Query, compraMinima);
        order.encerrado = dateAt(Query, dataEncerrado);
        order.paid = order.valorLiquido > 0;
        m_walkObserver->orderTaken(order);
        const qint64 pedido = order.pedido;
        if (order.paid) {
            const QDate& encerrado = order.encerrado;
            m_levels.LancaComissaoNiveis(pedido, order.comprador, order.compraMinima, order.valorLiquido, encerrado,
                                         encerrado, encerrado, order.percComissao, QStringLiteral("PEDIDO"),
                                         QStringLiteral("S"));
            m_bonus.LancaBonificacao(pedido, order.patrocinador, maximoGraduacao, order.valorLiquido);
        }
        observer.orderWalked(pedido, order.paid);
        m_writer->orderWalked(pedido);
    }
    m_writer->walkEnded();
    Query.finish();
    Query.clear();
    m_guard.release();
    observer.runCompleted();
    m_window.closeWindow();
}
