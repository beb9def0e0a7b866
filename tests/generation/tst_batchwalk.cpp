// A run that reads and writes by batches of orders must leave exactly what the step-by-step
// run leaves. Each scenario runs on two fresh databases loaded with the same script: once
// step by step (setBatchOrders(0)) and once by batches of 1, 3 or the default number of
// orders. Both must give the same comissao_clie rows (every column, codes included, so the
// writes also came in the same order), the same figures of the run, the same decisions told
// by the walks, the same messages in the same order with the bar on the same order, and the
// same bar at the end; the batched run must never have fallen back to the step-by-step road
// except where a write failed.
#include "RunScenario.h"

#include "Errors.h"
#include "GenerationRun.h"
#include "RunSummary.h"
#include "WalkObserver.h"

#include <QHash>
#include <QThread>
#include <QtTest>
#include <deque>

namespace {

const QDate Today(2024, 3, 20);
const QDate RunStart(2024, 3, 1);
const QString StatementFailure = QStringLiteral("Erro na consulta SQL. ERRO: ");

// One commission product; graduations of 2, 5 and 8 % and one without a percentage (7).
const QString Catalogue = QStringLiteral(
    "insert into grupo (codigo, descricao, geracomissao) values (1, 'comissiona', 'S');\n"
    "insert into produto (codigo, descricao, grupo) values (10, 'kit', 1);\n"
    "insert into graduacao_marketing (codigo, descricao, percentual) values (2, 'dois', 2), (5, 'cinco', 5), "
    "(7, 'sem percentual', NULL), (8, 'oito', 8);\n");

QString level(int nivel, const QString& percentual, int porValor = 0) {
    return QStringLiteral("insert into nivel_comissao (nivel, percentual, comissaoporvalor) values (%1, %2, %3);\n")
        .arg(nivel)
        .arg(percentual)
        .arg(porValor);
}

// Levels of 5, 3 and 1 %.
const QString Levels = level(1, "5") + level(2, "3") + level(3, "1");

// `patrocinador`, `graduacao`, `ativo` and `minimo` are SQL literals, so NULL can be given.
QString member(int codigo, const QString& patrocinador, const QString& graduacao = QStringLiteral("NULL"),
               const QString& ativo = QStringLiteral("'S'"), const QString& minimo = QStringLiteral("0")) {
    return QStringLiteral("insert into cliente (codigo, razao, cliente, ativo, compra_minima, graduacao) "
                          "values (%1, 'membro %1', %2, %4, %5, %3);\n")
        .arg(codigo)
        .arg(patrocinador, graduacao, ativo, minimo);
}

QString member(int codigo, int patrocinador, const QString& graduacao = QStringLiteral("NULL"),
               const QString& ativo = QStringLiteral("'S'"), const QString& minimo = QStringLiteral("0")) {
    return member(codigo, QString::number(patrocinador), graduacao, ativo, minimo);
}

// `codes` each sponsored by the next, the last by `top`, all with graduation `graduacao`
// unless `graduations` names another for a code.
QString chain(const QList<int>& codes, int top, const QString& graduacao, const QHash<int, QString>& graduations = {}) {
    QString script;
    for (qsizetype i = 0; i < codes.size(); ++i)
        script += member(codes[i], i + 1 < codes.size() ? codes[i + 1] : top, graduations.value(codes[i], graduacao));
    return script;
}

QList<int> codesFrom(int first, int count) {
    QList<int> codes;
    for (int i = 0; i < count; ++i)
        codes << first + i;
    return codes;
}

// A closed order with one commission item: its net value is `total` − `juros`; `soma`
// counts towards its buyer's minimum purchase on `closedOn`.
QString order(int codigo, int cliente, const QString& total = QStringLiteral("1000"),
              const QString& perccomissao = QStringLiteral("50"), const QString& soma = QStringLiteral("0"),
              const QString& closedOn = QStringLiteral("2024-03-15"), const QString& juros = QStringLiteral("NULL")) {
    return QStringLiteral("insert into pedido (codigo, cliente, data, data_encerrado, status, perccomissao, "
                          "tipomovimento, soma) values (%1, %2, '%6', '%6', 'F', %3, 1, %4);\n"
                          "insert into items_pedido (pedido, produto, total, juroscheque) values (%1, 10, %5, %7);\n")
        .arg(codigo)
        .arg(cliente)
        .arg(perccomissao, soma, total, closedOn, juros);
}

// An order without commission items: never walked, but its `soma` counts towards its
// client's minimum purchase when it is closed ("F").
QString purchase(int codigo, int cliente, const QString& soma, const QString& closedOn,
                 const QString& status = QStringLiteral("F")) {
    return QStringLiteral("insert into pedido (codigo, cliente, data, data_encerrado, status, soma) "
                          "values (%1, %2, '%4', '%4', '%5', %3);\n")
        .arg(codigo)
        .arg(cliente)
        .arg(soma, closedOn, status);
}

// A record an earlier run (or the ERP) left; `empresa` is an SQL literal.
QString existing(int movimento, int cliente, const QString& tipo, const QString& status,
                 const QString& empresa = QStringLiteral("1")) {
    return QStringLiteral("insert into comissao_clie (usuario, empresa, data, data_movimento, movimento, tipo, "
                          "cliente, valor, comissao, percentual, status, previsao, nivel) values (37, %1, "
                          "'2024-03-16', '2024-03-15', %2, '%3', %4, 1, 9.5, 9, '%5', 'S', 1);\n")
        .arg(empresa)
        .arg(movimento)
        .arg(tipo)
        .arg(cliente)
        .arg(status);
}

QString amount(double value) {
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString yesNo(bool value) {
    return value ? QStringLiteral("yes") : QStringLiteral("no");
}

QString recordText(const CommissionRecord& r) {
    return QStringList{QString::number(r.empresa),
                       QString::number(r.usuario),
                       r.data.toString(Qt::ISODate),
                       r.dataMovimento.toString(Qt::ISODate),
                       QString::number(r.movimento),
                       r.tipo,
                       QString::number(r.cliente),
                       amount(r.valor),
                       amount(r.comissao),
                       amount(r.percentual),
                       r.status,
                       r.previsao,
                       QString::number(r.nivel)}
        .join('|');
}

QString purchaseText(const WalkObserver::MinimumPurchase& compra) {
    return QStringLiteral("bought %1 of %2 %3")
        .arg(amount(compra.bought), amount(compra.minimum), yesNo(compra.reached));
}

// Every decision the walks tell, one line each, with every value it carries.
class EventLog : public WalkObserver {
public:
    QStringList lines;

    void orderTaken(const Order& o) override {
        lines << QStringLiteral("order %1 buyer %2 sponsor %3 valor %4 juros %5 net %6 perc %7 minimum %8 closed %9 "
                                "paid %10")
                     .arg(o.pedido)
                     .arg(o.comprador)
                     .arg(o.patrocinador)
                     .arg(amount(o.valor), amount(o.juros), amount(o.valorLiquido), amount(o.percComissao),
                          amount(o.compraMinima), o.encerrado.toString(Qt::ISODate), yesNo(o.paid));
    }
    void levelBase(qint64 pedido, double base) override {
        lines << QStringLiteral("order %1 level base %2").arg(pedido).arg(amount(base));
    }
    void buyerQualified(qint64 pedido, qint64 comprador, const MinimumPurchase& compra, bool read) override {
        lines << QStringLiteral("order %1 buyer %2 %3 read %4")
                     .arg(pedido)
                     .arg(comprador)
                     .arg(purchaseText(compra), yesNo(read));
    }
    void levelStepTaken(qint64 pedido, const LevelStep& s) override {
        lines << QStringLiteral("order %1 level row %2 nivel %3 perc %4 by value %5 member %6 ativo '%7' %8 "
                                "decision %9 commission %10")
                     .arg(pedido)
                     .arg(s.row)
                     .arg(s.nivel)
                     .arg(amount(s.percentual), yesNo(s.porValor))
                     .arg(s.membro)
                     .arg(s.ativo, purchaseText(s.compra))
                     .arg(int(s.decision))
                     .arg(amount(s.comissao));
    }
    void levelWalkEnded(qint64 pedido, LevelWalkEnd end) override {
        lines << QStringLiteral("order %1 level walk ended %2").arg(pedido).arg(int(end));
    }
    void bonusStepTaken(qint64 pedido, const BonusStep& s) override {
        lines << QStringLiteral("order %1 bonus member %2 graduation '%3' perc %4 highest below %5 difference %6 "
                                "commission %7 decision %8")
                     .arg(pedido)
                     .arg(s.membro)
                     .arg(s.graduacao, amount(s.percentual), amount(s.highestBelow), amount(s.diferenca),
                          amount(s.comissao))
                     .arg(int(s.decision));
    }
    void bonusWalkEnded(qint64 pedido, BonusWalkEnd end, qint64 membro) override {
        lines << QStringLiteral("order %1 bonus walk ended %2 next %3").arg(pedido).arg(int(end)).arg(membro);
    }
};

// The run's figures, with every event that makes them written down as it comes, and apart
// the events that say the run left the batched road.
class RunLog : public RunSummary {
public:
    explicit RunLog(const FakeRunWindow& window) : m_window(window) {}

    QStringList lines;
    QStringList fallbacks;
    QStringList bars; // where the bar stood as each order was done

    void ordersSelected(int count) override {
        lines << QStringLiteral("orders selected %1").arg(count);
        RunSummary::ordersSelected(count);
    }
    void orderWalked(qint64 pedido, bool paid) override {
        lines << QStringLiteral("order walked %1 paid %2").arg(pedido).arg(yesNo(paid));
        bars << QStringLiteral("order %1 done with the bar at %2").arg(pedido).arg(m_window.progressPosition);
        RunSummary::orderWalked(pedido, paid);
    }
    void recordWritten(const CommissionRecord& record, int replaced) override {
        lines << QStringLiteral("written %1 replacing %2").arg(recordText(record)).arg(replaced);
        RunSummary::recordWritten(record, replaced);
    }
    void openRecordLeftInPlace(const CommissionRecord& record) override {
        lines << QStringLiteral("left in place %1").arg(recordText(record));
        RunSummary::openRecordLeftInPlace(record);
    }
    void openRecordReplaced(const CommissionRecord& record) override {
        lines << QStringLiteral("would be replaced %1").arg(recordText(record));
        RunSummary::openRecordReplaced(record);
    }
    void openRecordsLeftInPlaceUnread(const QString& message) override {
        lines << QStringLiteral("left in place unread: %1").arg(message);
        RunSummary::openRecordsLeftInPlaceUnread(message);
    }
    void closedRecordKept(qint64 pedido, qint64 cliente, const QString& tipo) override {
        lines << QStringLiteral("closed record kept %1 %2 %3").arg(pedido).arg(cliente).arg(tipo);
        RunSummary::closedRecordKept(pedido, cliente, tipo);
    }
    void checkFailed(const QString& message) override {
        lines << QStringLiteral("check failed: %1").arg(message);
        RunSummary::checkFailed(message);
    }
    void removalFailed(const QString& message) override {
        lines << QStringLiteral("removal failed: %1").arg(message);
        RunSummary::removalFailed(message);
    }
    void levelTableEmpty() override {
        lines << QStringLiteral("level table empty");
        RunSummary::levelTableEmpty();
    }
    void runFailed(const QString& message) override {
        lines << QStringLiteral("run failed: %1").arg(message);
        RunSummary::runFailed(message);
    }
    void runCompleted() override {
        lines << QStringLiteral("run completed");
        RunSummary::runCompleted();
    }
    void transactionRetried(const QString& reason) override {
        lines << QStringLiteral("transaction retried: %1").arg(reason);
        RunSummary::transactionRetried(reason);
    }
    void walkingStepByStep(const QString& reason) override { fallbacks << "walking step by step: " + reason; }
    void batchReadFailed(const QString& message) override { fallbacks << "batch read failed: " + message; }

private:
    const FakeRunWindow& m_window;
};

QString totalsText(const QMap<QString, RunSummary::KindTotals>& totals) {
    QStringList text;
    for (auto it = totals.cbegin(); it != totals.cend(); ++it)
        text << QStringLiteral("%1 %2 records %3").arg(it.key()).arg(it->records).arg(amount(it->commission));
    return text.join(QStringLiteral(", "));
}

QStringList figures(const RunSummary& s) {
    QStringList members;
    const QList<QPair<qint64, double>> top = s.topMembers(int(s.byMember.size()));
    for (const auto& [membro, total] : top)
        members << QStringLiteral("%1 %2").arg(membro).arg(amount(total));
    QStringList replaced;
    for (auto it = s.replacedByKind.cbegin(); it != s.replacedByKind.cend(); ++it)
        replaced << QStringLiteral("%1 %2").arg(it.key()).arg(it.value());
    return {QStringLiteral("preview %1").arg(yesNo(s.preview)),
            QStringLiteral("orders in period %1 paid %2 skipped %3")
                .arg(s.ordersInPeriod)
                .arg(s.ordersPaid)
                .arg(s.ordersSkipped),
            QStringLiteral("by kind: ") + totalsText(s.byKind),
            QStringLiteral("by member: ") + members.join(QStringLiteral(", ")),
            QStringLiteral("records left %1").arg(s.recordsLeft()),
            QStringLiteral("open records replaced %1: %2").arg(s.openRecordsReplaced).arg(replaced.join(", ")),
            QStringLiteral("left in place: ") + totalsText(s.leftInPlace),
            QStringLiteral("left in place unread: ") + s.leftInPlaceUnread.join(QStringLiteral(" / ")),
            QStringLiteral("closed records kept %1").arg(s.closedRecordsKept),
            QStringLiteral("check failures: ") + s.checkFailures.join(QStringLiteral(" / ")),
            QStringLiteral("removal failures: ") + s.removalFailures.join(QStringLiteral(" / ")),
            QStringLiteral("transaction retries %1").arg(s.transactionRetries),
            QStringLiteral("outcome %1").arg(int(s.outcome)),
            QStringLiteral("failure: ") + s.failure};
}

// What one scenario does besides loading its script.
struct Scenario {
    QString script;
    // A BEFORE trigger on comissao_clie that fails `failOperation` ("DELETE", "INSERT") with
    // `failMessage` when `failCondition` holds.
    QString failOperation;
    QString failCondition;
    QString failMessage;
    // The operator's doing while the first message box is open: SQL run on the ERP, and a
    // new company in the window (0: none).
    QString atFirstBox;
    qint64 companyAtFirstBox = 0;
    // The company and user boxes change as each order is let in: order k is walked for
    // company k and user 40 + k.
    bool companyPerOrder = false;
    // A second run follows, after this SQL.
    bool runTwice = false;
    QString betweenRuns;
    bool preview = false;
    // A text the run must show or end with: the scenario did reach its failure.
    QString mustSee;
    // Another run takes the database over while order `claimLostAtOrder` is let in (0: never).
    int claimLostAtOrder = 0;
};

// Everything compared between the two roads, each part apart so that a difference names it.
struct Trace {
    QStringList setupErrors;
    QStringList rows;     // comissao_clie after each run, every column, by code
    QStringList figures;  // RunSummary's, after each run
    QStringList runLog;   // the run's events, in order
    QStringList events;   // the walks' decisions, in order
    QStringList messages; // with the bar's position when each was shown
    QStringList window;   // the bar and the window after each run, and how each run ended
    QStringList fallbacks;
    int letThrough = 0; // the window's events let through, over every run
    QStringList bars;
};

QStringList allRows(ErpTestDatabase& db) {
    return db.rows(QStringLiteral("select codigo, usuario, empresa, data, data_movimento, movimento, tipo, cliente, "
                                  "valor, comissao, percentual, status, previsao, nivel from comissao_clie order by "
                                  "codigo"));
}

Trace runScenario(const Scenario& s, int batchOrders) {
    Trace trace;
    // The observers outlive the run that tells them.
    std::deque<RunLog> logs;
    EventLog events;
    RunScenario scenario(Catalogue + s.script, Today);
    if (!scenario.isReady()) {
        trace.setupErrors << scenario.error();
        return trace;
    }
    ErpTestDatabase& db = scenario.db;
    if (!s.failOperation.isEmpty() && !db.failOnCommission(s.failOperation, s.failCondition, s.failMessage)) {
        trace.setupErrors << db.error();
        return trace;
    }
    FakeRunWindow& window = scenario.window;
    GenerationRun& generator = scenario.generator;
    window.setBaseDate(RunStart);
    generator.setBatchOrders(batchOrders);
    generator.setWalkObserver(events);
    generator.setPreview(s.preview);

    bool boxSeen = false;
    window.onMessage = [&](const QString& text) {
        trace.messages
            << QStringLiteral("at %1 of %2: %3").arg(window.progressPosition).arg(window.progressMaximum).arg(text);
        if (boxSeen)
            return;
        boxSeen = true;
        if (!s.atFirstBox.isEmpty() && !db.run(s.atFirstBox))
            trace.setupErrors << db.error();
        if (s.companyAtFirstBox != 0)
            window.empresa = s.companyAtFirstBox;
    };
    // Before an order is let in the bar stands on the order before it.
    // The claim is a row of the program's table, which another run can take over; asked for
    // again between orders once a third of the bound has passed since it was last asked.
    if (s.claimLostAtOrder > 0) {
        generator.guard().setMechanism(RunClaim::Mechanism::ClaimTable);
        generator.guard().setBoundSeconds(1);
    }
    window.onProcessEvents = [&] {
        if (s.companyPerOrder) {
            window.empresa = 1 + window.progressPosition;
            window.usuario = 41 + window.progressPosition;
        }
        if (s.claimLostAtOrder == window.progressPosition + 1) {
            if (!db.run(QStringLiteral("update quarvel_execucao set token = 'outra geracao', computador = 'PC-02', "
                                       "programa = 'quarvel-gerar', inicio = '2024-03-20 08:00:00' where chave "
                                       "= 1;")))
                trace.setupErrors << db.error();
            QThread::msleep(400);
        }
    };

    for (int run = 1; run <= (s.runTwice ? 2 : 1); ++run) {
        if (run > 1 && !db.run(s.betweenRuns))
            trace.setupErrors << db.error();
        RunLog& log = logs.emplace_back(window);
        generator.setObserver(log);
        QString ending = QStringLiteral("returned");
        try {
            generator.ProcessaPedidos();
        } catch (const DatabaseError& error) {
            ending = QStringLiteral("database error: ") + error.message();
        } catch (const AppError& error) {
            ending = QStringLiteral("error: ") + error.message();
        } catch (const SilentAbort&) {
            ending = QStringLiteral("silent abort");
        }
        log.finish();
        const QString prefix = QStringLiteral("run %1: ").arg(run);
        for (const QString& row : allRows(db))
            trace.rows << prefix + row;
        for (const QString& line : figures(log))
            trace.figures << prefix + line;
        for (const QString& line : std::as_const(log.lines))
            trace.runLog << prefix + line;
        trace.fallbacks << log.fallbacks;
        trace.bars << log.bars;
        trace.window << prefix + ending
                     << prefix +
                            QStringLiteral("bar at %1 of %2").arg(window.progressPosition).arg(window.progressMaximum)
                     << prefix + QStringLiteral("closes %1").arg(window.closes);
    }
    trace.events = events.lines;
    trace.letThrough = window.eventsLetThrough;
    return trace;
}

} // namespace

Q_DECLARE_METATYPE(Scenario)

class TestBatchWalk : public QObject {
    Q_OBJECT

private slots:
    void batchesLeaveWhatStepsLeave_data();
    void batchesLeaveWhatStepsLeave();
};

void TestBatchWalk::batchesLeaveWhatStepsLeave_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<Scenario>("scenario");
    QTest::addColumn<int>("batchOrders");

    QList<QPair<QString, Scenario>> scenarios;
    const auto add = [&](const QString& name, const Scenario& scenario) { scenarios.append({name, scenario}); };

    // Chain 100 → 11 → 12 → 13 with graduations 2, 5 and 8 %, five orders of 100.
    const QString chain3 = member(100, 11) + member(11, 12, "2") + member(12, 13, "5") + member(13, 0, "8");
    QString fiveOrders;
    for (int codigo = 1; codigo <= 5; ++codigo)
        fiveOrders += order(codigo, 100, QString::number(100 * codigo));

    {
        Scenario s;
        // 99 and 98 have no row; buyer 300 has none either.
        s.script = member(100, 11, "5") + member(11, 99, "8") + member(200, 98, "2") + Levels + order(1, 100) +
                   order(2, 300) + order(3, 200) + order(4, 100, "200");
        add("missing member and a sponsor code with no row", s);
    }
    {
        Scenario s;
        // -5 has a row, -6 and -7 none; 0 has a row, which a sponsor code 0 never reaches, but
        // an order of buyer 0 starts from it.
        s.script = member(100, 11) + member(11, -5, "5") + member(-5, 0, "8") + member(200, 21, "2") +
                   member(21, -6, "5") + member(300, 0) + member(0, 12, "8") + member(12, 0, "2") +
                   member(400, -7, "2") + Levels + order(1, 100) + order(2, 200) + order(3, 300) + order(4, 400) +
                   order(5, 0);
        add("negative and zero sponsor codes", s);
    }
    {
        Scenario s;
        // 12's graduation has no percentage, 14 has no graduation, 21's graduation has no row.
        s.script = member(100, 11) + member(11, 12, "2") + member(12, 13, "7") + member(13, 14, "5") +
                   member(14, 15, "NULL") + member(15, 0, "8") + member(200, 21) + member(21, 22, "99") +
                   member(22, 0, "8") + member(300, 12, "8") + Levels + order(1, 100) + order(2, 200) + order(3, 300) +
                   order(4, 100, "77.77");
        add("graduations: none, without a percentage, without a row", s);
    }
    {
        Scenario s;
        // Buyer 100 (minimum 150) and sponsor 11 (minimum 100) buy on the 15th and the 16th,
        // with walked orders, open ones and orders without commission items.
        s.script = member(100, 11, "NULL", "'S'", "150") + member(11, 12, "NULL", "'S'", "100") + member(12, 0) +
                   Levels + order(1, 100, "1000", "50", "100", "2024-03-15") +
                   order(2, 100, "1000", "50", "100", "2024-03-16") + order(3, 100, "500", "50", "60", "2024-03-15") +
                   order(4, 11, "300", "50", "40", "2024-03-16") + order(5, 11, "300", "50", "40", "2024-03-17") +
                   purchase(50, 11, "60", "2024-03-15") + purchase(51, 11, "40", "2024-03-15", "A") +
                   purchase(52, 11, "30", "2024-03-16") + purchase(53, 11, "500", "2024-03-14") +
                   purchase(54, 100, "-20", "2024-03-16") + purchase(55, 11, "60", "2024-03-17") +
                   purchase(56, 100, "500", "2024-03-17", "A");
        add("minimum purchase summed over the closing day", s);
    }
    {
        Scenario s;
        // 11 's', 12 NULL, 13 'N', 14 'S'; buyers 100 (no minimum), 200 (500, not reached),
        // 300 (50, reached by its order), 400 (inactive, no minimum).
        s.script = member(100, 11) + member(11, 12, "NULL", "'s'") + member(12, 13, "NULL", "NULL") +
                   member(13, 14, "NULL", "'N'") + member(14, 15) + member(15, 0, "NULL", "'S'") +
                   member(200, 11, "NULL", "'S'", "500") + member(300, 14, "NULL", "'S'", "50") +
                   member(400, 14, "NULL", "'N'", "0") + Levels + level(4, "2") + level(5, "1") + order(1, 100) +
                   order(2, 200, "1000", "50", "100") + order(3, 300, "1000", "50", "60") + order(4, 400);
        add("active flags and the buyer's minimum", s);
    }
    {
        Scenario s;
        // 11 and 12 sponsor each other; 200 and 21 too, through the buyer.
        s.script = member(100, 11) + member(11, 12, "2") + member(12, 11, "5") + member(200, 21, "5") +
                   member(21, 200, "8") + Levels + level(4, "2") + level(5, "1") + order(1, 100) + order(2, 200) +
                   order(3, 100, "250") + existing(1, 11, "PEDIDO", "A") + existing(1, 12, "BONIFICACAO", "A", "2");
        add("a loop in the sponsor tree", s);
    }
    QString deepLevels;
    for (int nivel = 1; nivel <= 45; ++nivel)
        deepLevels += level(nivel, "0.5");
    {
        Scenario s;
        // 100 → 1001 → … → 1040: 40 members, graduations without a percentage but three.
        s.script = member(100, 1001) + chain(codesFrom(1001, 40), 0, "7", {{1010, "2"}, {1035, "5"}, {1040, "8"}}) +
                   deepLevels + order(1, 100) + order(2, 1020) + order(3, 100, "10");
        add("a chain deeper than one read", s);
    }
    {
        Scenario s;
        // The same chain, its top sponsored by 1005.
        s.script = member(100, 1001) + chain(codesFrom(1001, 40), 1005, "7", {{1010, "2"}, {1038, "5"}}) + deepLevels +
                   order(1, 100) + order(2, 1030);
        add("a deep chain with a loop at its top", s);
    }
    {
        Scenario s;
        // Closed records: the run's company, another company, a lower-case status and kind,
        // a NULL company; a closed bonus; open records of this company and of another.
        s.script = chain3 + Levels + order(1, 100) + order(2, 100) + order(3, 100) + existing(1, 11, "PEDIDO", "F") +
                   existing(1, 12, "PEDIDO", "F", "2") + existing(1, 13, "PEDIDO", "f") +
                   existing(2, 12, "pedido", "F") + existing(2, 11, "PEDIDO", "F", "NULL") +
                   existing(1, 11, "BONIFICACAO", "F") + existing(3, 11, "PEDIDO", "A") +
                   existing(3, 11, "PEDIDO", "A", "2") + existing(3, 13, "BONIFICACAO", "A", "2");
        add("closed records of this company and of others", s);
    }
    {
        Scenario s;
        // Order k is walked for company k: the closed records of orders 2 and 4 are those
        // companies', order 3's is company 1's.
        s.script = chain3 + Levels + fiveOrders + existing(2, 11, "PEDIDO", "F", "2") +
                   existing(3, 11, "PEDIDO", "F", "1") + existing(4, 12, "PEDIDO", "F", "4") +
                   existing(5, 12, "PEDIDO", "A", "1") + existing(5, 12, "PEDIDO", "A", "5");
        s.companyPerOrder = true;
        add("company changed as orders are let in", s);
    }
    {
        Scenario s;
        s.script = member(100, 11) + member(11, 12, "2") + member(12, 13, "5") + member(13, 14, "8") + member(14, 0) +
                   member(200, 11) + level(1, "10", 1) + level(2, "0") + level(3, "NULL") + level(4, "2.5") +
                   order(1, 100) + order(2, 100, "1000", "0") + order(3, 100, "1000", "NULL") +
                   order(4, 100, "100", "50", "0", "2024-03-15", "100") + order(5, 100, "-50") +
                   order(6, 200, "333.33", "33.33") + order(7, 100, "100", "50", "0", "2024-03-15", "150") +
                   order(8, 200, "999.99", "7.77");
        add("fixed amount, percentages 0 and NULL, net value not positive", s);
    }
    {
        Scenario s;
        // Orders 1 to 3 have no positive net value: the table is read at order 4.
        s.script = chain3 + order(1, 100, "100", "50", "0", "2024-03-15", "100") + order(2, 100, "-5") +
                   order(3, 100, "0") + order(4, 100, "1000", "0") + order(5, 100) + existing(5, 11, "PEDIDO", "A");
        s.mustSee = QStringLiteral("Atenção! É necessário definir os níveis de comissão para poder continuar!");
        add("empty level table", s);
    }
    {
        Scenario s;
        s.script = chain3 + Levels + fiveOrders + existing(1, 11, "PEDIDO", "A", "2");
        s.runTwice = true;
        s.betweenRuns = QStringLiteral("update nivel_comissao set percentual = percentual + 1;\n"
                                       "update graduacao_marketing set percentual = 6 where codigo = 5;\n"
                                       "update comissao_clie set status = 'F' where movimento = 2 and cliente = 12;\n"
                                       "update comissao_clie set status = 'F' where movimento = 3 and tipo = "
                                       "'BONIFICACAO' and cliente = 13;\n"
                                       "update cliente set ativo = 'N' where codigo = 13;\n");
        add("a second run replaces open records and keeps closed ones", s);
    }

    // Failures: a trigger refuses one write of order 3, whose earlier open records exist.
    const QString withOpenRecords = chain3 + Levels + fiveOrders + existing(3, 12, "PEDIDO", "A") +
                                    existing(3, 12, "BONIFICACAO", "A", "2") + existing(4, 13, "PEDIDO", "A");
    Scenario failingRemoval;
    failingRemoval.script = withOpenRecords;
    failingRemoval.failOperation = QStringLiteral("DELETE");
    failingRemoval.failCondition = QStringLiteral("OLD.tipo = 'PEDIDO' and OLD.cliente = 12 and OLD.movimento = 3");
    failingRemoval.failMessage = QStringLiteral("remocao bloqueada");
    failingRemoval.mustSee = StatementFailure + failingRemoval.failMessage;
    add("failing level removal", failingRemoval);
    {
        Scenario s = failingRemoval;
        // 13 (level 3 of order 3, and above) is set inactive and given graduation 2 while
        // the box is open.
        s.atFirstBox = QStringLiteral("update cliente set ativo = 'N', graduacao = 2 where codigo = 13;\n");
        add("failing level removal, the ERP edited while its box is open", s);
    }
    {
        Scenario s = failingRemoval;
        s.companyAtFirstBox = 7;
        add("failing level removal, the company changed while its box is open", s);
    }
    {
        Scenario s = failingRemoval;
        s.script += existing(4, 11, "PEDIDO", "A") + existing(5, 11, "PEDIDO", "A");
        s.failCondition = QStringLiteral("OLD.tipo = 'PEDIDO' and ((OLD.cliente = 12 and OLD.movimento = 3) or "
                                         "(OLD.cliente = 11 and OLD.movimento in (4, 5)))");
        add("failing level removals in consecutive orders", s);
    }
    {
        Scenario s;
        s.script = withOpenRecords;
        s.failOperation = QStringLiteral("INSERT");
        s.failCondition = QStringLiteral("NEW.tipo = 'PEDIDO' and NEW.cliente = 12 and NEW.movimento = 3");
        s.failMessage = QStringLiteral("gravacao bloqueada");
        s.mustSee = s.failMessage;
        add("failing level insert", s);
    }
    {
        Scenario s;
        s.script = withOpenRecords;
        s.failOperation = QStringLiteral("DELETE");
        s.failCondition = QStringLiteral("OLD.tipo = 'BONIFICACAO' and OLD.cliente = 12 and OLD.movimento = 3");
        s.failMessage = QStringLiteral("bonus bloqueado");
        s.mustSee = s.failMessage;
        add("failing bonus removal", s);
    }
    {
        Scenario s;
        s.script = withOpenRecords;
        s.failOperation = QStringLiteral("INSERT");
        s.failCondition = QStringLiteral("NEW.tipo = 'BONIFICACAO' and NEW.cliente = 13 and NEW.movimento = 3");
        s.failMessage = QStringLiteral("bonus nao gravado");
        s.mustSee = s.failMessage;
        add("failing bonus insert", s);
    }

    {
        Scenario s;
        s.script = chain3 + Levels + fiveOrders;
        s.claimLostAtOrder = 3;
        s.mustSee = QStringLiteral("Esta geração deixou de ser a única a gravar neste banco");
        add("another run takes the database over at order 3", s);
    }

    // Previews of some of the above: nothing written, the same counts.
    const QList<QString> previewed{"a loop in the sponsor tree", "closed records of this company and of others",
                                   "failing level removal", "company changed as orders are let in"};
    for (const QString& name : previewed) {
        for (const auto& [other, scenario] : std::as_const(scenarios)) {
            if (other != name)
                continue;
            Scenario s = scenario;
            s.preview = true;
            s.mustSee.clear(); // a preview removes nothing, so no trigger refuses it
            add(QStringLiteral("preview: ") + name, s);
            break;
        }
    }

    for (const auto& [name, scenario] : std::as_const(scenarios)) {
        for (const int batchOrders : {1, 3, GenerationRun::DefaultBatchOrders})
            QTest::newRow(qPrintable(QStringLiteral("%1, batches of %2").arg(name).arg(batchOrders)))
                << name << scenario << batchOrders;
    }
}

void TestBatchWalk::batchesLeaveWhatStepsLeave() {
    QFETCH(QString, name);
    QFETCH(Scenario, scenario);
    QFETCH(int, batchOrders);

    // The step-by-step road of each scenario, walked once for all its batch sizes.
    static QHash<QString, Trace> stepTraces;
    if (!stepTraces.contains(name))
        stepTraces.insert(name, runScenario(scenario, 0));
    const Trace& steps = stepTraces[name];
    QVERIFY2(steps.setupErrors.isEmpty(), qPrintable(steps.setupErrors.join('\n')));
    QCOMPARE(steps.fallbacks, QStringList());
    QVERIFY2(!steps.events.isEmpty(), "the scenario walks nothing");
    if (!scenario.mustSee.isEmpty())
        QVERIFY2((steps.messages + steps.window).join('\n').contains(scenario.mustSee),
                 qPrintable(QStringLiteral("never saw: ") + scenario.mustSee));

    const Trace batches = runScenario(scenario, batchOrders);
    QVERIFY2(batches.setupErrors.isEmpty(), qPrintable(batches.setupErrors.join('\n')));
    // Only a failed write takes the step-by-step road, and it tells nobody.
    QCOMPARE(batches.fallbacks, QStringList());
    QCOMPARE(batches.rows, steps.rows);
    QCOMPARE(batches.figures, steps.figures);
    QCOMPARE(batches.runLog, steps.runLog);
    QCOMPARE(batches.events, steps.events);
    QCOMPARE(batches.messages, steps.messages);
    QCOMPARE(batches.window, steps.window);
    QCOMPARE(batches.bars, steps.bars);
    QCOMPARE(batches.letThrough, steps.letThrough);
}

QTEST_GUILESS_MAIN(TestBatchWalk)
#include "tst_batchwalk.moc"
