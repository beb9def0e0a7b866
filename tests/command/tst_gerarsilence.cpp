// quarvel-gerar as a process when the network stops answering (the relay frozen, Linux only)
// or a statement outlasts TEMPO_LIMITE: it ends by itself, exit 3 before the walk and 5
// during it, with the message that names the limit on standard error and in the log; no
// member is half written, and the run after it leaves what an undisturbed run leaves.
#include "DelayProxy.h"
#include "ErpTestDatabase.h"

#include "ServerSilence.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Three levels up from buyer 100, five orders of this month: fifteen records.
QString orders() {
    QString script = QStringLiteral(R"(
insert into nivel_comissao (nivel, percentual, comissaoporvalor) values (1, 10, 0), (2, 5, 0), (3, 2, 0);
insert into grupo (codigo, descricao, geracomissao) values (1, 'comissiona', 'S');
insert into produto (codigo, descricao, grupo) values (10, 'kit', 1);
insert into cliente (codigo, razao, cliente, ativo, compra_minima) values (10, 'topo', 0, 'S', 0);
insert into cliente (codigo, razao, cliente, ativo, compra_minima) values (20, 'meio', 10, 'S', 0);
insert into cliente (codigo, razao, cliente, ativo, compra_minima) values (50, 'patrocinador', 20, 'S', 0);
insert into cliente (codigo, razao, cliente, ativo, compra_minima) values (100, 'comprador', 50, 'S', 0);
)");
    for (int codigo = 1; codigo <= 5; ++codigo)
        script += QStringLiteral("insert into pedido (codigo, cliente, data, data_encerrado, status, perccomissao, "
                                 "tipomovimento, soma) values (%1, 100, curdate(), curdate(), 'F', 50, 1, 100);\n"
                                 "insert into items_pedido (pedido, produto, total) values (%1, 10, %2);\n")
                      .arg(codigo)
                      .arg(100 * codigo);
    return script;
}

struct CommandResult {
    int status = -1;
    QString err;
    QString log;
};

// quarvel-gerar started on `db`'s database through `port`, TEMPO_LIMITE `limit`.
class Gerar {
public:
    Gerar(const ConnectionSettings& connection, int port, int limit) {
        QFile file(m_dir.filePath(QStringLiteral("ERP.INI")));
        if (!m_dir.isValid() || !file.open(QIODevice::WriteOnly))
            return;
        file.write("[QUARVELAUTOMATICO]\r\nHOST=" + connection.host.toLatin1() +
                   "\r\nPORTA=" + QByteArray::number(port) + "\r\nBANCO=" + connection.database.toLatin1() +
                   "\r\nUSUARIO=" + connection.user.toLatin1() +
                   "\r\nDATABASE=\r\nTEMPO_LIMITE=" + QByteArray::number(limit) + "\r\n");
        file.close();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QUARVEL_SENHA"), connection.password);
        m_process.setProcessEnvironment(environment);
        m_process.start(QStringLiteral(QUARVEL_GERAR), {QStringLiteral("--ini"), file.fileName()});
    }

    CommandResult finish() {
        CommandResult result;
        if (!m_process.waitForFinished(300000)) {
            m_process.kill();
            m_process.waitForFinished();
            result.err = QStringLiteral("<did not finish>");
            return result;
        }
        result.status = m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -2;
        result.err = QString::fromUtf8(m_process.readAllStandardError());
        QFile log(m_dir.filePath(QStringLiteral("QuarvelAutomatico.log")));
        if (log.open(QIODevice::ReadOnly))
            result.log = QString::fromUtf8(log.readAll());
        return result;
    }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
};

// Waits until no statement of the test's database runs on the server.
bool serverIsIdle(ErpTestDatabase& db) {
    const QString busy = QStringLiteral("select count(*) from information_schema.processlist where db = '%1' and "
                                        "command = 'Query' and id <> connection_id()")
                             .arg(db.connection().database);
    return QTest::qWaitFor([&] { return db.rows(busy).value(0) == QLatin1String("0"); }, 60000);
}

bool onlyWholeRecords(const QStringList& records, const QStringList& complete) {
    for (const QString& record : records) {
        if (!complete.contains(record))
            return false;
    }
    return true;
}

} // namespace

class TestGerarSilence : public QObject {
    Q_OBJECT

private slots:
    void frozen_data();
    void frozen();
};

void TestGerarSilence::frozen_data() {
    QTest::addColumn<bool>("midWalk"); // frozen while member 50's first record is written; else from the start
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("road"); // what standard error says before the message

    QTest::newRow("frozen mid-walk: a failed statement, 5") << true << 5 << "A geração parou: ";
    QTest::newRow("frozen before connecting: no connection, 3") << false << 3 << "Sem conexão com o servidor: ";
}

void TestGerarSilence::frozen() {
    QFETCH(bool, midWalk);
    QFETCH(int, status);
    QFETCH(QString, road);

    ErpTestDatabase clean;
    QVERIFY2(clean.isReady() && clean.run(orders()), qPrintable(clean.error()));
    QCOMPARE(Gerar(clean.connection(), clean.connection().port, 300).finish().status, 0);
    const QStringList expected = clean.commissions();
    QCOMPARE(expected.size(), 15);

    ErpTestDatabase db;
    // Member 50's insert waits a second on the server: time for the test to see it there.
    QVERIFY2(db.isReady() && db.run(orders() + QStringLiteral("create trigger lento before insert on comissao_clie "
                                                              "for each row begin if NEW.cliente = 50 then do "
                                                              "sleep(1); end if; end;\n")),
             qPrintable(db.error()));
    auto relay = std::make_unique<DelayProxy>(std::chrono::nanoseconds(0), db.connection().port);
    const int port = relay->startInBackground();
    QVERIFY2(port > 0, relay->error().c_str());
    if (!midWalk)
        relay->freeze();
    const int limit = 3;
    Gerar gerar(db.connection(), port, limit);
    if (midWalk) {
        const QString sleeping = QStringLiteral("select count(*) from information_schema.processlist where db = '%1' "
                                                "and state = 'User sleep'")
                                     .arg(db.connection().database);
        QVERIFY(QTest::qWaitFor([&] { return db.rows(sleeping).value(0) != QLatin1String("0"); }, 60000));
        relay->freeze();
    }
    const CommandResult result = gerar.finish();
    QVERIFY2(result.status == status, qPrintable(result.err));
    QVERIFY2(result.err.contains(road + serverSilenceMessage(limit) + u'\n'), qPrintable(result.err));
    QVERIFY2(result.log.contains(serverSilenceMessage(limit)), qPrintable(result.log));

    // The server's side ends with the relay: whole records only, and the run after it puts
    // everything right.
    relay.reset();
    QVERIFY(serverIsIdle(db));
    const QStringList left = db.commissions();
    QVERIFY2(onlyWholeRecords(left, expected), qPrintable(left.join(u'\n')));
    QVERIFY(db.run(QStringLiteral("drop trigger lento;\n")));
    QCOMPARE(Gerar(db.connection(), db.connection().port, limit).finish().status, 0);
    QCOMPARE(db.commissions(), expected);
}

QTEST_GUILESS_MAIN(TestGerarSilence)
#include "tst_gerarsilence.moc"
