// One run at a time, in process against the real server: a run that meets another's claim
// writes nothing and says who holds the database while a preview takes no part; a run whose
// claim lapsed while a message box stayed open writes nothing after the box and ends with its
// message, and one whose connection ended (killed, or its server crashed and came back) says
// so; a member's transaction that the server picks as a deadlock's victim is sent again,
// written once, and counted.
#include "ErpDeadlock.h"
#include "ErpRows.h"
#include "ErpTestDatabase.h"
#include "OwnConnection.h"
#include "RunScenario.h"
#include "devsupport/ConnectionFile.h"

#include "claim/RunClaim.h"
#include "claim/RunGuard.h"
#include "core/Errors.h"
#include "run/RunSummary.h"
#include "runlog/RunFigures.h"

#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>
#include <optional>

using Mechanism = RunClaim::Mechanism;
Q_DECLARE_METATYPE(RunClaim::Mechanism)

namespace {

// One level of 10 %: sponsor 50 earns on each of buyer 100's orders 1 to 5, closed this
// month, worth 100, 200, ... 500.
QString network() {
    QString script = ErpRows::level(1, "10") + ErpRows::commissionProduct() +
                     ErpRows::member({.codigo = 50, .razao = QStringLiteral("patrocinador")}) +
                     ErpRows::member({.codigo = 100, .razao = QStringLiteral("comprador"), .patrocinador = "50"});
    for (int codigo = 1; codigo <= 5; ++codigo) {
        const QString value = QString::number(100 * codigo);
        script += ErpRows::order({.codigo = codigo,
                                  .data = QStringLiteral("curdate()"),
                                  .perccomissao = QStringLiteral("100"),
                                  .soma = value,
                                  .total = value,
                                  .juros = QStringLiteral("0")});
    }
    return script;
}
const QString Network = network();

// An open level record of sponsor 50 for `order`, left by an earlier run.
QString openRecord(int order) {
    return ErpRows::record({.usuario = 2,
                            .data = QStringLiteral("NULL"),
                            .dataMovimento = QStringLiteral("NULL"),
                            .movimento = order,
                            .cliente = 50,
                            .comissao = QStringLiteral("99"),
                            .percentual = QStringLiteral("1")});
}

QStringList addMechanismRows(const char* what) {
    QStringList rows;
    for (const char* mechanism : {"server lock", "claim table"})
        rows << QStringLiteral("%1: %2").arg(QLatin1String(mechanism), QLatin1String(what));
    return rows;
}

Mechanism mechanismOfRow(const QString& row) {
    return row.startsWith(QLatin1String("claim table")) ? Mechanism::ClaimTable : Mechanism::ServerLock;
}

// The open records of sponsor 50, one line per order: "movimento|comissao".
QStringList sponsorRecords(ErpTestDatabase& db) {
    return db.rows(QStringLiteral(
        "select movimento, comissao from comissao_clie where cliente = 50 and status = 'A' order by movimento"));
}

} // namespace

class TestRunGuard : public QObject {
    Q_OBJECT

private slots:
    void whileAnotherRunHolds_data();
    void whileAnotherRunHolds();
    void lostClaimStopsWriting_data();
    void lostClaimStopsWriting();
    void lostConnectionIsNamed_data();
    void lostConnectionIsNamed();
    void deadlockVictimIsRetried();
};

void TestRunGuard::whileAnotherRunHolds_data() {
    QTest::addColumn<Mechanism>("mechanism");
    QTest::addColumn<bool>("preview");
    for (const bool preview : {false, true}) {
        for (const QString& row : addMechanismRows(preview ? "a preview takes no part" : "a run writes nothing"))
            QTest::newRow(qPrintable(row)) << mechanismOfRow(row) << preview;
    }
}

// Another run (another computer's quarvel-gerar) holds the database: the run is refused before
// it reads an order, names the holder as far as the server tells, and leaves nothing behind
// (a run after the holder let go writes as usual).
void TestRunGuard::whileAnotherRunHolds() {
    QFETCH(Mechanism, mechanism);
    QFETCH(bool, preview);

    RunScenario scenario{Network};
    QVERIFY2(scenario.isReady(), qPrintable(scenario.error()));
    RunSummary summary;
    scenario.generator.setObserver(summary);
    scenario.generator.setPreview(preview);
    scenario.generator.guard().setMechanism(mechanism);

    OwnConnection other(scenario.db.connection());
    QVERIFY2(other.isOpen(), qPrintable(other.error()));
    std::optional<RunClaim> holder;
    holder.emplace(other.db(), RunIdentity{QStringLiteral("quarvel-gerar"), QStringLiteral("PC-01")}, mechanism);
    QVERIFY(holder->take().taken);

    QString refusal;
    try {
        scenario.run();
    } catch (const RunRefused& error) {
        refusal = error.message();
    }
    if (preview) {
        QCOMPARE(refusal, QString());
        QCOMPARE(summary.outcome, RunSummary::Outcome::Completed);
        QCOMPARE(summary.recordsLeft(), 5);
        QVERIFY(holder->stillHeld());
        QCOMPARE(scenario.db.commissions(), QStringList());
        return;
    }

    // On the single server only the address the server sees is known of the holder; the
    // table tells its computer, program and start.
    const QString since =
        scenario.db.rows(QStringLiteral("select date_format(inicio, '%d/%m/%Y %H:%i:%s') from quarvel_execucao"))
            .value(0);
    const QString expiry = scenario.db
                               .rows(QStringLiteral("select date_format(renovacao + interval 300 second, "
                                                    "'%d/%m/%Y %H:%i:%s') from quarvel_execucao"))
                               .value(0);
    const QString expected =
        mechanism == Mechanism::ServerLock
            ? QStringLiteral("Outra geração de comissões está gravando neste banco, no computador 127.0.0.1. Esta "
                             "geração não gravou nada: tente de novo quando aquela terminar.")
            : QStringLiteral("Outra geração de comissões está gravando neste banco desde %1, no computador PC-01 "
                             "(quarvel-gerar). Esta geração não gravou nada: tente de novo quando aquela terminar. A "
                             "posse do banco foi renovada pela última vez em %1 e vale até %2, se não for renovada "
                             "antes; não se sabe por qual nó do cluster a geração que a tem grava. Se tiver certeza de "
                             "que aquela geração não está mais rodando, libere o banco agora executando, em qualquer "
                             "nó do cluster: DELETE FROM quarvel_execucao;")
                  .arg(since, expiry);
    QCOMPARE(refusal, expected);
    QCOMPARE(summary.outcome, RunSummary::Outcome::Refused);
    QCOMPARE(summary.failure, expected);
    QCOMPARE(scenario.window.progressMaximums, QList<int>()); // no order was read
    QCOMPARE(scenario.window.messages, QStringList());
    QCOMPARE(scenario.window.closes, 0);
    QCOMPARE(scenario.db.commissions(), QStringList());
    QVERIFY(holder->stillHeld());

    holder.reset(); // lets go
    summary = RunSummary();
    QCOMPARE(scenario.run().size(), 5);
    QCOMPARE(summary.outcome, RunSummary::Outcome::Completed);
}

void TestRunGuard::lostClaimStopsWriting_data() {
    QTest::addColumn<Mechanism>("mechanism");
    for (const QString& row : addMechanismRows("the run stops after the box"))
        QTest::newRow(qPrintable(row)) << mechanismOfRow(row);
}

// The removal of order 2's open record fails, and its message box stays open past the claim's
// bound (1 s here, 5 minutes in the field) while another run takes the database. When the box
// closes the run writes nothing more: order 1 keeps its new record, order 2 its old one, and
// orders 3 to 5 get none.
void TestRunGuard::lostClaimStopsWriting() {
    QFETCH(Mechanism, mechanism);
    const int bound = 1;

    RunScenario scenario(Network + openRecord(2));
    QVERIFY2(scenario.isReady(), qPrintable(scenario.error()));
    QVERIFY2(scenario.db.failOnCommission(QStringLiteral("DELETE"), QStringLiteral("OLD.movimento = 2"),
                                          QStringLiteral("remocao recusada")),
             qPrintable(scenario.db.error()));
    RunSummary summary;
    scenario.generator.setObserver(summary);
    scenario.generator.guard().setMechanism(mechanism);
    scenario.generator.guard().setBoundSeconds(bound);

    std::optional<OwnConnection> other;
    std::optional<RunClaim> taker;
    bool runConnectionGone = false;
    bool takenOver = false;
    scenario.window.onMessage = [&](const QString&) {
        QSqlDatabase& runConnection = scenario.generator.session().connection();
        QSqlQuery query(runConnection);
        const QString runId = query.exec(QStringLiteral("select connection_id()")) && query.next()
                                  ? query.value(0).toString()
                                  : QStringLiteral("-1");
        query = QSqlQuery();
        other.emplace(scenario.db.connection());
        taker.emplace(other->db(), RunIdentity{QStringLiteral("quarvel-gerar"), QStringLiteral("PC-02")}, mechanism,
                      bound);
        // The server drops the run's idle connection after the bound, and the claim with it.
        runConnectionGone = QTest::qWaitFor(
            [&] {
                return other->value(QStringLiteral("select count(*) from information_schema.processlist where id = ") +
                                    runId) == QLatin1String("0");
            },
            60000);
        takenOver = QTest::qWaitFor([&] { return taker->take().taken; }, 60000);
    };

    QString message;
    try {
        scenario.run();
    } catch (const ClaimLost& error) {
        message = error.message();
    }
    QVERIFY(runConnectionGone);
    QVERIFY(takenOver);
    const QString expected = QStringLiteral(
        "Esta geração deixou de ser a única a gravar neste banco: ficou mais de 1 segundos sem falar com o servidor "
        "(uma mensagem que ficou aberta, por exemplo), e outra geração pode ter começado. Ela parou sem gravar mais "
        "nada; os registros que já gravou ficam, e uma nova geração do período refaz os registros abertos.");
    QCOMPARE(message, expected);
    QCOMPARE(summary.outcome, RunSummary::Outcome::ClaimLost);
    QCOMPARE(summary.failure, expected);
    QCOMPARE(scenario.window.messages, QStringList{QStringLiteral("Erro na consulta SQL. ERRO: remocao recusada")});
    QCOMPARE(sponsorRecords(scenario.db), (QStringList{"1|10", "2|99"}));
    QCOMPARE(summary.recordsLeft(), 1);
    QVERIFY(taker->stillHeld());
}

void TestRunGuard::lostConnectionIsNamed_data() {
    QTest::addColumn<Mechanism>("mechanism");
    QTest::addColumn<bool>("restartServer");
    for (const QString& row : addMechanismRows("the run's connection killed"))
        QTest::newRow(qPrintable(row)) << mechanismOfRow(row) << false;
    QTest::newRow("server lock: the server killed and started again") << Mechanism::ServerLock << true;
}

// While the removal's message box of order 2 is open, the run's connection ends: the server
// kills it, or the server itself is killed and started again (a crash that lasts a moment, well
// inside the bound), and comes back without the run's lock. The run asks after the box, finds
// its connection gone, writes nothing more, and says that it lost its connection, not that it
// was silent.
void TestRunGuard::lostConnectionIsNamed() {
    QFETCH(Mechanism, mechanism);
    QFETCH(bool, restartServer);
    ConnectionSettings server = fixtureServer();
    const QString restartDir = qEnvironmentVariable("QUARVEL_TEST_RESTART_DB_DIR");
    if (restartServer) {
#ifdef Q_OS_WIN
        QSKIP("the server is restarted by a shell script, which a Windows build cannot start");
#endif
        QString error;
        QVERIFY2(readConnectionFile(restartDir + QStringLiteral("/connection.env"), server, error), qPrintable(error));
    }
    RunScenario scenario(Network + openRecord(2), QDate(), server);
    QVERIFY2(scenario.isReady(), qPrintable(scenario.error()));
    QVERIFY2(scenario.db.failOnCommission(QStringLiteral("DELETE"), QStringLiteral("OLD.movimento = 2"),
                                          QStringLiteral("remocao recusada")),
             qPrintable(scenario.db.error()));
    RunSummary summary;
    scenario.generator.setObserver(summary);
    scenario.generator.guard().setMechanism(mechanism);

    QString ended;
    scenario.window.onMessage = [&](const QString&) {
        if (restartServer) {
            QProcess script;
            script.setProcessChannelMode(QProcess::MergedChannels);
            script.start(QStringLiteral(QUARVEL_ERP_DB_SCRIPT), {QStringLiteral("restart"), restartDir});
            if (!script.waitForFinished(120000) || script.exitCode() != 0)
                ended = QStringLiteral("restart failed: ") + QString::fromLocal8Bit(script.readAll());
            return;
        }
        QSqlQuery query(scenario.generator.session().connection());
        const QString runId = query.exec(QStringLiteral("select connection_id()")) && query.next()
                                  ? query.value(0).toString()
                                  : QStringLiteral("-1");
        query = QSqlQuery();
        OwnConnection admin(scenario.db.connection());
        ended = admin.value(QStringLiteral("kill connection ") + runId);
    };

    QString message;
    try {
        scenario.run();
    } catch (const ClaimLost& error) {
        message = error.message();
    }
    QCOMPARE(ended, QString());
    if (restartServer) {
        // The test's own connection went with the server: a new one, on the test's database.
        QSqlDatabase admin = scenario.db.admin();
        admin.close();
        QVERIFY2(admin.open(), qPrintable(admin.lastError().text()));
        QVERIFY(QSqlQuery(admin).exec(QStringLiteral("USE ") + scenario.db.connection().database));
    }
    const QString expected = QStringLiteral(
        "Esta geração deixou de ser a única a gravar neste banco: perdeu a conexão com o servidor (o servidor parou ou "
        "foi reiniciado, ou a rede caiu), e outra geração pode ter começado. Ela parou sem gravar mais nada; os "
        "registros que já gravou ficam, e uma nova geração do período refaz os registros abertos.");
    QCOMPARE(message, expected);
    QCOMPARE(summary.outcome, RunSummary::Outcome::ClaimLost);
    QCOMPARE(summary.failure, expected);
    QCOMPARE(scenario.window.messages, QStringList{QStringLiteral("Erro na consulta SQL. ERRO: remocao recusada")});
    QCOMPARE(sponsorRecords(scenario.db), (QStringList{"1|10", "2|99"}));
}

// The ERP's own work holds sponsor 50's newer open record of order 1 and then asks for the
// older one, which the run's removal has just taken: a deadlock, whose victim is the run's
// transaction, the lighter of the two. The run sends the member's transaction again and goes
// on; the table is what a run without the ERP in its way leaves, the member's record once.
void TestRunGuard::deadlockVictimIsRetried() {
    const QString script = Network + openRecord(1) + openRecord(1) +
                           QStringLiteral("create table trabalho_do_erp (n int) engine=InnoDB;\n");
    RunScenario reference(script);
    QVERIFY2(reference.isReady(), qPrintable(reference.error()));
    const QStringList expected = reference.run();

    RunScenario scenario(script);
    QVERIFY2(scenario.isReady(), qPrintable(scenario.error()));
    RunSummary summary;
    scenario.generator.setObserver(summary);
    const QStringList codes = scenario.db.rows(QStringLiteral("select codigo from comissao_clie order by codigo"));
    QCOMPARE(codes.size(), 2);

    ErpDeadlock erp(scenario.db.connection(),
                    QStringLiteral("select codigo from comissao_clie where codigo = %1 for update").arg(codes.at(1)),
                    QStringLiteral("select codigo from comissao_clie where codigo = %1 for update").arg(codes.at(0)));
    erp.waitUntilHolding();
    QStringList records;
    QString failure;
    try {
        records = scenario.run();
    } catch (const AppError& error) {
        failure = error.message();
    }
    const QString erpSide = erp.outcome();

    QCOMPARE(failure, QString());
    QCOMPARE(erpSide, QStringLiteral("||%1|run waits|%2|").arg(codes.at(1), codes.at(0)));
    QCOMPARE(summary.transactionRetries, 1);
    QCOMPARE(summary.outcome, RunSummary::Outcome::Completed);
    QCOMPARE(records, expected);
    QCOMPARE(sponsorRecords(scenario.db), (QStringList{"1|10", "2|20", "3|30", "4|40", "5|50"}));
    QVERIFY(runFigureLines(summary, QString())
                .contains(QStringLiteral("Transações repetidas após um deadlock ou uma espera de trava esgotada: 1")));
}

QTEST_GUILESS_MAIN(TestRunGuard)
#include "tst_runguard.moc"
