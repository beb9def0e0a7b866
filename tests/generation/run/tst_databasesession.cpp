// The real writer's replace of a member's open record against the real server: one
// multi-statement per member, what it leaves behind and tells the watcher in every outcome,
// that no message is shown and no failure reaches the caller while its transaction still
// holds locks, and that a text value can never break out of its statement.
#include "ErpRows.h"
#include "ErpTestDatabase.h"
#include "FakeRunWindow.h"

#include "core/Errors.h"
#include "database/DatabaseSession.h"
#include "database/SqlText.h"
#include "run/RunObserver.h"
#include "run/StatementRunner.h"
#include "run/writers/DatabaseRecordWriter.h"
#include "statements/CommissionStatements.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

namespace {
// One order of one write, as a run's walk makes it: the writer commits the order's
// transaction when the walk is done with it, or as a failure unwinds the walk.
void writeOrder(DatabaseRecordWriter& writer, const OpenRecordRemoval& removal, const CommissionRecord& record) {
    try {
        writer.replaceOpenRecord(removal, record);
    } catch (...) {
        writer.orderInterrupted();
        throw;
    }
    writer.orderWalked(record.movimento);
}

const QString RemovalFailure = QStringLiteral("Erro na consulta SQL. ERRO: ");
const QString Level = QStringLiteral("PEDIDO");
const QString Bonus = QStringLiteral("BONIFICACAO");

// What the session told its watcher, one line per event.
class Watcher : public RunObserver {
public:
    QStringList events;

    void recordWritten(const CommissionRecord& record, int replaced) override {
        events << QStringLiteral("written %1 %2 in place of %3").arg(record.tipo).arg(record.cliente).arg(replaced);
    }
    void removalFailed(const QString& message, const FailedMember&) override {
        events << QStringLiteral("removal failed: ") + message;
    }
    void checkFailed(const QString& message, const FailedMember&) override {
        events << QStringLiteral("check failed: ") + message;
    }
    void closedRecordKept(qint64 pedido, qint64 cliente, const QString& tipo) override {
        events << QStringLiteral("closed record kept %1 %2 %3").arg(pedido).arg(cliente).arg(tipo);
    }
    void recordClosedDuringRun(const CommissionRecord& record) override {
        events << QStringLiteral("closed during the run %1 %2").arg(record.tipo).arg(record.cliente);
    }
};

// A record of order 1 for `cliente`, of kind `tipo`.
CommissionRecord record(qint64 cliente, const QString& tipo) {
    CommissionRecord r;
    r.empresa = 1;
    r.usuario = 37;
    r.data = QDate(2024, 3, 20);
    r.dataMovimento = QDate(2024, 3, 15);
    r.movimento = 1;
    r.tipo = tipo;
    r.cliente = cliente;
    r.valor = 500;
    r.comissao = 25.5;
    r.percentual = 5.1;
    r.nivel = 2;
    return r;
}

// record(cliente, tipo) as ErpTestDatabase::commissions() shows it.
QString written(qint64 cliente, const QString& tipo) {
    return QStringLiteral("1|37|2024-03-15|1|%1|%2|500|25.5|5.1|A|S|2").arg(tipo).arg(cliente);
}

// A record of order 1 left by an earlier run, and the row that shows it.
QString earlier(int cliente, const QString& tipo, const QString& status = QStringLiteral("A"), int empresa = 1,
                int movimento = 1) {
    return ErpRows::record({.empresa = QString::number(empresa),
                            .dataMovimento = QStringLiteral("'2024-03-14'"),
                            .movimento = movimento,
                            .tipo = tipo,
                            .cliente = cliente,
                            .comissao = QStringLiteral("9"),
                            .status = status});
}

QString earlierRow(int cliente, const QString& tipo, const QString& status = QStringLiteral("A"), int empresa = 1,
                   int movimento = 1) {
    return QStringLiteral("%1|37|2024-03-14|%5|%2|%3|1|9|9|%4|S|1")
        .arg(QString::number(empresa), tipo, QString::number(cliente), status, QString::number(movimento));
}

// The removal a run makes before writing `tipo` for `cliente` on order 1.
OpenRecordRemoval removalFor(const QString& tipo, qint64 cliente) {
    if (tipo == Bonus)
        return {OpenRecordKey::anyCompany(1, cliente, Bonus), OpenRecordRemoval::OnFailure::EndRun};
    return {OpenRecordKey::ofCompany(1, 1, cliente, Level), OpenRecordRemoval::OnFailure::ShowAndSkipMember};
}

// Updates member 12's records from a session of the test's own that waits at most a second
// for a lock: "1 updated", or the server's reason why not.
QString updateWithoutWaiting(ErpTestDatabase& db) {
    QSqlQuery query(db.admin());
    if (!query.exec(QStringLiteral("SET SESSION innodb_lock_wait_timeout = 1")))
        return query.lastError().text();
    if (!query.exec(QStringLiteral("update comissao_clie set comissao = 97 where cliente = 12")))
        return query.lastError().databaseText();
    return QStringLiteral("%1 updated").arg(query.numRowsAffected());
}

} // namespace

class TestDatabaseSession : public QObject {
    Q_OBJECT

private slots:
    void writeReplacesOpenRecords_data();
    void writeReplacesOpenRecords();
    void failureShownOnlyOnceRolledBack_data();
    void failureShownOnlyOnceRolledBack();
    void textValuesStayInTheirStatement_data();
    void textValuesStayInTheirStatement();
};

void TestDatabaseSession::writeReplacesOpenRecords_data() {
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("failOn"); // the operation on member 12's records that fails, if any
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("thrown");
    QTest::addColumn<QStringList>("rows");

    const QString blocked = RemovalFailure + "remocao bloqueada";
    // clang-format off
    QTest::newRow("level: nothing to replace")
        << Level << earlier(11, Level) << ""
        << QStringList{"written PEDIDO 12 in place of 0"} << QStringList{} << ""
        << QStringList{earlierRow(11, Level), written(12, Level)};
    QTest::newRow("level: open record replaced; bonus, other members' and other orders' kept")
        << Level << earlier(12, Level) + earlier(12, Level, "F", 1, 2) + earlier(12, Bonus) + earlier(11, Level) << ""
        << QStringList{"written PEDIDO 12 in place of 1"} << QStringList{} << ""
        << QStringList{earlierRow(11, Level), earlierRow(12, Level, "F", 1, 2), earlierRow(12, Bonus), written(12, Level)};
    // The write itself finds the closed record (the ERP closed it after the run had read none):
    // the open one stays beside it as it was, and nothing new is written.
    QTest::newRow("level: a closed record of the key; nothing removed, nothing written")
        << Level << earlier(12, Level) + earlier(12, Level, "F") + earlier(12, Bonus) << ""
        << QStringList{"closed record kept 1 12 PEDIDO", "closed during the run PEDIDO 12"} << QStringList{} << ""
        << QStringList{earlierRow(12, Level), earlierRow(12, Level, "F"), earlierRow(12, Bonus)};
    // A bonus's key is of every company: a closed bonus under another company stops it too.
    QTest::newRow("bonus: a closed bonus of the key; nothing removed, nothing written")
        << Bonus << earlier(12, Bonus) + earlier(12, Bonus, "F") << ""
        << QStringList{"closed record kept 1 12 BONIFICACAO", "closed during the run BONIFICACAO 12"} << QStringList{} << ""
        << QStringList{earlierRow(12, Bonus), earlierRow(12, Bonus, "F")};
    QTest::newRow("bonus: a closed bonus of another company; nothing removed, nothing written")
        << Bonus << earlier(12, Bonus) + earlier(12, Bonus, "F", 2) + earlier(12, Level, "F") << ""
        << QStringList{"closed record kept 1 12 BONIFICACAO", "closed during the run BONIFICACAO 12"} << QStringList{} << ""
        << QStringList{earlierRow(12, Bonus), earlierRow(12, Bonus, "F", 2), earlierRow(12, Level, "F")};
    QTest::newRow("bonus: a closed level record or another order's closed bonus does not stop it")
        << Bonus << earlier(12, Bonus) + earlier(12, Level, "F") + earlier(12, Bonus, "F", 1, 2) + earlier(11, Bonus, "F") << ""
        << QStringList{"written BONIFICACAO 12 in place of 1"} << QStringList{} << ""
        << QStringList{earlierRow(12, Level, "F"), earlierRow(12, Bonus, "F", 1, 2), earlierRow(11, Bonus, "F"), written(12, Bonus)};
    QTest::newRow("level: two open records replaced; other company's kept")
        << Level << earlier(12, Level) + earlier(12, Level) + earlier(12, Level, "A", 2) << ""
        << QStringList{"written PEDIDO 12 in place of 2"} << QStringList{} << ""
        << QStringList{earlierRow(12, Level, "A", 2), written(12, Level)};
    QTest::newRow("bonus: open bonuses of every company replaced")
        << Bonus << earlier(12, Bonus) + earlier(12, Bonus, "A", 2) + earlier(12, Level) << ""
        << QStringList{"written BONIFICACAO 12 in place of 2"} << QStringList{} << ""
        << QStringList{earlierRow(12, Level), written(12, Bonus)};
    QTest::newRow("level removal fails: shown, nothing written")
        << Level << earlier(12, Level) << "DELETE"
        << QStringList{"removal failed: Pedido 1, membro 12 (PEDIDO): a remoção dos registros abertos falhou: remocao bloqueada"}
        << QStringList{blocked} << ""
        << QStringList{earlierRow(12, Level)};
    QTest::newRow("bonus removal fails: ends the run")
        << Bonus << earlier(12, Bonus) << "DELETE"
        << QStringList{} << QStringList{} << "Pedido 1, membro 12 (BONIFICACAO): a remoção dos registros abertos falhou: remocao bloqueada"
        << QStringList{earlierRow(12, Bonus)};
    QTest::newRow("level insert fails: removal rolled back, ends the run")
        << Level << earlier(12, Level) << "INSERT"
        << QStringList{} << QStringList{} << "Pedido 1, membro 12 (PEDIDO): a gravação do registro falhou: gravacao bloqueada"
        << QStringList{earlierRow(12, Level)};
    QTest::newRow("bonus insert fails: removal rolled back, ends the run")
        << Bonus << earlier(12, Bonus) << "INSERT"
        << QStringList{} << QStringList{} << "Pedido 1, membro 12 (BONIFICACAO): a gravação do registro falhou: gravacao bloqueada"
        << QStringList{earlierRow(12, Bonus)};
    // clang-format on
}

void TestDatabaseSession::writeReplacesOpenRecords() {
    QFETCH(QString, tipo);
    QFETCH(QString, script);
    QFETCH(QString, failOn);
    QFETCH(QStringList, events);
    QFETCH(QStringList, messages);
    QFETCH(QString, thrown);
    QFETCH(QStringList, rows);

    ErpTestDatabase db;
    QVERIFY2(db.isReady(), qPrintable(db.error()));
    QVERIFY2(db.run(script), qPrintable(db.error()));
    if (failOn == "DELETE")
        QVERIFY2(db.failOnCommission("DELETE", "OLD.cliente = 12", "remocao bloqueada"), qPrintable(db.error()));
    if (failOn == "INSERT")
        QVERIFY2(db.failOnCommission("INSERT", "NEW.cliente = 12", "gravacao bloqueada"), qPrintable(db.error()));

    FakeRunWindow window(db.connection());
    DatabaseSession session;
    StatementRunner statements(session, window);
    Watcher watcher;
    // What a run hands its observer: the failures shown, and the writer's own events.
    statements.setBeforeMessage([&watcher](const ShownFailure& failure) { failure.tellTo(watcher); });
    session.prepare(db.connection());
    QVERIFY2(session.open(), qPrintable(session.connectionFailure()));
    DatabaseRecordWriter writer(statements);
    writer.setObserver(watcher);

    QString failure;
    try {
        writeOrder(writer, removalFor(tipo, 12), record(12, tipo));
    } catch (const DatabaseError& error) {
        failure = error.namedMessage();
    }
    QCOMPARE(failure, thrown);
    QCOMPARE(watcher.events, events);
    QCOMPARE(window.messages, messages);
    rows.sort();
    QCOMPARE(db.commissions(), rows);

    // Whatever happened, the connection is in step with the server and no transaction is
    // left open: the next statement and the next replace run as usual.
    QCOMPARE(statements.ExecutaSQL(QStringLiteral("select @@in_transaction"), QStringLiteral("C")),
             QStringLiteral("0"));
    writeOrder(writer, removalFor(tipo, 13), record(13, tipo));
    QCOMPARE(watcher.events.last(), QStringLiteral("written %1 13 in place of 0").arg(tipo));
    QCOMPARE(db.rows("select count(*) from comissao_clie where cliente = 13"), QStringList{"1"});
    QCOMPARE(window.messages, messages);
}

// A message box may stay open for hours on an unattended machine, and a failure that ends
// the run is shown by the window once it reaches it: by then the member's transaction must
// be gone, or its locks would hold back the ERP's own work on those records.
void TestDatabaseSession::failureShownOnlyOnceRolledBack_data() {
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<QString>("failOn");
    QTest::addColumn<bool>("shown");     // in a message box, or else thrown to the caller
    QTest::addColumn<QString>("thrown"); // named: the order, the member and what failed

    QTest::newRow("level removal") << Level << "DELETE" << true << "";
    QTest::newRow("bonus removal")
        << Bonus << "DELETE" << false
        << "Pedido 1, membro 12 (BONIFICACAO): a remoção dos registros abertos falhou: bloqueado";
    QTest::newRow("level insert") << Level << "INSERT" << false
                                  << "Pedido 1, membro 12 (PEDIDO): a gravação do registro falhou: bloqueado";
    QTest::newRow("bonus insert") << Bonus << "INSERT" << false
                                  << "Pedido 1, membro 12 (BONIFICACAO): a gravação do registro falhou: bloqueado";
}

void TestDatabaseSession::failureShownOnlyOnceRolledBack() {
    QFETCH(QString, tipo);
    QFETCH(QString, failOn);
    QFETCH(bool, shown);
    QFETCH(QString, thrown);

    ErpTestDatabase db;
    QVERIFY2(db.isReady(), qPrintable(db.error()));
    QVERIFY2(db.run(earlier(12, tipo) + earlier(11, tipo)), qPrintable(db.error()));
    const QString condition = failOn == "DELETE" ? "OLD.cliente = 12" : "NEW.cliente = 12";
    QVERIFY2(db.failOnCommission(failOn, condition, "bloqueado"), qPrintable(db.error()));

    FakeRunWindow window(db.connection());
    QStringList updates;
    window.onMessage = [&](const QString&) { updates << updateWithoutWaiting(db); };
    DatabaseSession session;
    StatementRunner statements(session, window);
    session.prepare(db.connection());
    QVERIFY2(session.open(), qPrintable(session.connectionFailure()));
    DatabaseRecordWriter writer(statements);

    try {
        writeOrder(writer, removalFor(tipo, 12), record(12, tipo));
        QVERIFY(shown);
    } catch (const DatabaseError& error) {
        QVERIFY2(!shown, qPrintable(error.namedMessage()));
        QCOMPARE(error.namedMessage(), thrown);
        updates << updateWithoutWaiting(db);
    }
    QCOMPARE(window.messages, shown ? QStringList{RemovalFailure + "bloqueado"} : QStringList{});
    QCOMPARE(updates, QStringList{"1 updated"});
}

// The multi-statement would run whatever a value smuggled in after a statement's end; every
// text goes through the driver's quoting, so each of these stays the value it is.
void TestDatabaseSession::textValuesStayInTheirStatement_data() {
    QTest::addColumn<QString>("value");

    // clang-format off
    QTest::newRow("quote, then a statement") << QStringLiteral("'; delete from comissao_clie; --");
    QTest::newRow("backslash before the quote") << QStringLiteral("\\'; delete from comissao_clie; --");
    QTest::newRow("two backslashes before the quote") << QStringLiteral("\\\\'; delete from comissao_clie; --");
    QTest::newRow("doubled quote") << QStringLiteral("''; delete from comissao_clie; --");
    QTest::newRow("double quote") << QStringLiteral("\"; delete from comissao_clie; --");
    QTest::newRow("closing the values") << QStringLiteral("'); delete from comissao_clie; #");
    QTest::newRow("comment opened") << QStringLiteral("'/*");
    QTest::newRow("trailing backslash") << QStringLiteral("fim\\");
    // Unquoted, this one would leave a valid insert, a delete of member 11's record and a
    // harmless select.
    QTest::newRow("a whole statement stacked")
        << QStringLiteral("x', 12, 0, 0, 0, 'A', 'S', 0); "
                          "delete from comissao_clie where cliente = 11; select concat('");
    // clang-format on
}

void TestDatabaseSession::textValuesStayInTheirStatement() {
    QFETCH(QString, value);

    ErpTestDatabase db;
    QVERIFY2(db.isReady(), qPrintable(db.error()));
    // Wide enough for every value whole; the run itself writes only its own short kinds.
    QVERIFY2(
        db.run("alter table comissao_clie modify tipo varchar(200) null;\n" + earlier(11, Level) + earlier(12, Level)),
        qPrintable(db.error()));

    FakeRunWindow window(db.connection());
    DatabaseSession session;
    StatementRunner statements(session, window);
    Watcher watcher;
    // What a run hands its observer: the failures shown, and the writer's own events.
    statements.setBeforeMessage([&watcher](const ShownFailure& failure) { failure.tellTo(watcher); });
    session.prepare(db.connection());
    QVERIFY2(session.open(), qPrintable(session.connectionFailure()));
    DatabaseRecordWriter writer(statements);
    writer.setObserver(watcher);
    try {
        writeOrder(writer, removalFor(Level, 12), record(12, value));
    } catch (const DatabaseError& error) {
        QFAIL(qPrintable("the value broke its statement: " + error.namedMessage()));
    }

    QCOMPARE(watcher.events, QStringList{QStringLiteral("written %1 12 in place of 1").arg(value)});
    QVERIFY(window.messages.isEmpty());
    QCOMPARE(db.rows("select tipo from comissao_clie where cliente = 12"), QStringList{value});
    QStringList rows{earlierRow(11, Level), written(12, value)};
    rows.sort();
    QCOMPARE(db.commissions(), rows);
}

QTEST_GUILESS_MAIN(TestDatabaseSession)
#include "tst_databasesession.moc"
