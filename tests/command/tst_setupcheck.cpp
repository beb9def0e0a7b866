// quarvel-gerar --check as a process against schemas a run fails on or reads wrong: a column of
// comissao_clie that no insert fills (and the same column filled by a trigger or a default), a
// table there only in another letter case, a closing day kept with its time, number columns
// held as text; the period's dates and amounts a run could not write. Each is one line naming
// what to fix, and the exit status a run would need.
#include "ErpTestDatabase.h"
#include "GerarProcess.h"
#include "UnwritableCases.h"

#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// The printed lines that mention `word`.
QStringList linesWith(const QString& out, const QString& word) {
    QStringList found;
    for (const QString& line : out.split(u'\n')) {
        if (line.contains(word))
            found << line;
    }
    return found;
}

// A run on the database as `connection`.
CommandResult runAs(const ConnectionSettings& connection) {
    QTemporaryDir dir;
    return runGerar({"--ini", writeSettings(dir.path(), connection)});
}
} // namespace

class TestSetupCheck : public QObject {
    Q_OBJECT

private slots:
    void insertFillsEveryColumn_data();
    void insertFillsEveryColumn();
    void columnTypes_data();
    void columnTypes();
    void tableInOtherCase();
    void readOnlyServer();
    void periodValues_data();
    void periodValues();

private:
    // --check on a fresh demo database changed by `script`; as `user` when its name is set, a
    // user made for it with what a run needs (SELECT, INSERT and DELETE on comissao_clie).
    CommandResult check(const QString& script, ErpTestDatabase& db, const ConnectionSettings& user = {});
    void dropUser(ErpTestDatabase& db, const ConnectionSettings& connection);
};

CommandResult TestSetupCheck::check(const QString& script, ErpTestDatabase& db, const ConnectionSettings& user) {
    if (!db.isReady() || !db.run(demoData()) || !db.run(script)) {
        qWarning("%s", qPrintable(db.error()));
        return CommandResult();
    }
    if (!user.user.isEmpty() &&
        !db.run(QStringLiteral("drop user if exists '%1'@'127.0.0.1';\ncreate user '%1'@'127.0.0.1' identified by "
                               "'%2';\ngrant select on %3.* to '%1'@'127.0.0.1';\ngrant insert, delete on "
                               "%3.comissao_clie to '%1'@'127.0.0.1';")
                    .arg(user.user, user.password, db.connection().database))) {
        qWarning("%s", qPrintable(db.error()));
        return CommandResult();
    }
    QTemporaryDir dir;
    const CommandResult result =
        runGerar({"--ini", writeSettings(dir.path(), user.user.isEmpty() ? db.connection() : user), "--check"});
    if (!result.err.isEmpty())
        qWarning("%s", qPrintable(result.err));
    return result;
}

void TestSetupCheck::dropUser(ErpTestDatabase& db, const ConnectionSettings& connection) {
    if (connection.user != db.connection().user)
        db.run(QStringLiteral("drop user if exists '%1'@'127.0.0.1';").arg(connection.user));
}

void TestSetupCheck::insertFillsEveryColumn_data() {
    QTest::addColumn<bool>("lax"); // the server without strict mode, or the default one
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("lines");   // the lines that name comissao_clie.lote
    QTest::addColumn<int>("runStatus");       // of a run on that schema
    QTest::addColumn<bool>("withoutTrigger"); // the check and the run by a user without TRIGGER

    const QString added = QStringLiteral("alter table comissao_clie add column lote int not null;\n");
    const QString head = QStringLiteral("corrigir: a coluna comissao_clie.lote é NOT NULL, não tem valor padrão e a "
                                        "geração não a grava");
    const QString strict = head + QStringLiteral(": a inclusão de cada registro falha; dê a ela um DEFAULT, permita "
                                                 "NULL ou preencha-a num gatilho BEFORE INSERT");
    const QString lax = head + QStringLiteral(": sem sql_mode estrito, o servidor grava nela 0 ou vazio, um valor que "
                                              "ninguém escolheu; dê a ela um DEFAULT, permita NULL ou preencha-a num "
                                              "gatilho BEFORE INSERT");
    const QString unseen = QStringLiteral(" (o usuário não pode ver os gatilhos de comissao_clie, sem o privilégio "
                                          "TRIGGER: se um gatilho BEFORE INSERT a preenche, a inclusão funciona)");
    const QString hidden = lax.section(u':', 1).prepend(QStringLiteral("atenção:")) + unseen;
    const QString hiddenStrict = strict.section(u':', 1).prepend(QStringLiteral("atenção:")) + unseen;
    const QString fills = QStringLiteral("create trigger lote_novo before insert on comissao_clie for each row set "
                                         "new.lote = 1;");
    // clang-format off
    QTest::newRow("strict: NOT NULL without a default") << false << added << 2 << QStringList{strict} << 5 << false;
    // Both inserts are of VALUES, which the trigger completes under strict mode too.
    QTest::newRow("strict: filled by a BEFORE INSERT trigger") << false << added + fills << 0
        << QStringList() << 0 << false;
    QTest::newRow("strict: a trigger that only compares it") << false << added +
        "create trigger lote_novo before insert on comissao_clie for each row begin if new.lote = 0 then "
        "set @vazio = 1; end if; end;" << 2 << QStringList{strict} << 5 << false;
    QTest::newRow("strict: a text column") << false << "alter table comissao_clie add column lote varchar(10) not null;"
        << 2 << QStringList{strict} << 5 << false;
    QTest::newRow("strict: with a default") << false << "alter table comissao_clie add column lote int not null default 0;"
        << 0 << QStringList() << 0 << false;
    QTest::newRow("strict: nullable without a default") << false << "alter table comissao_clie add column lote int null;"
        << 0 << QStringList() << 0 << false;
    QTest::newRow("strict: a column the run writes may be NOT NULL") << false <<
        "alter table comissao_clie modify column empresa int not null;" << 0 << QStringList() << 0 << false;
    QTest::newRow("lax: NOT NULL without a default") << true << added << 2 << QStringList{lax} << 0 << false;
    QTest::newRow("lax: filled by a BEFORE INSERT trigger") << true << added + fills << 0 << QStringList() << 0 << false;
    QTest::newRow("lax: filled among other assignments, backquoted, :=") << true << added +
        "create trigger lote_novo before insert on comissao_clie for each row begin set @n = coalesce(@n, 0) + 1, "
        "NEW.`Lote` := @n; end;" << 0 << QStringList() << 0 << false;
    QTest::newRow("lax: a trigger that only compares it") << true << added +
        "create trigger lote_novo before insert on comissao_clie for each row begin if new.lote = 0 then "
        "set @vazio = 1; end if; end;" << 2 << QStringList{lax} << 0 << false;
    QTest::newRow("lax: an AFTER INSERT trigger comes too late") << true << added +
        "create trigger lote_novo after insert on comissao_clie for each row set @lote = new.lote;" << 2
        << QStringList{lax} << 0 << false;
    QTest::newRow("lax: a BEFORE INSERT trigger of another table") << true << added +
        "create trigger lote_novo before insert on pedido for each row set new.soma = 0;" << 2 << QStringList{lax} << 0 << false;
    QTest::newRow("lax: filled by a trigger the user cannot see") << true << added + fills << 0
        << QStringList{hidden} << 0 << true;
    QTest::newRow("strict: filled by a trigger the user cannot see") << false << added + fills << 0
        << QStringList{hiddenStrict} << 0 << true;
    // clang-format on
}

// The run inserts exactly the record's columns: a NOT NULL column without a default that no
// BEFORE INSERT trigger fills fails the inserts or takes a value nobody chose, and --check names it without inserting.
// A run on the same schema shows the check told the truth.
void TestSetupCheck::insertFillsEveryColumn() {
    QFETCH(bool, lax);
    QFETCH(QString, script);
    QFETCH(int, status);
    QFETCH(QStringList, lines);
    QFETCH(int, runStatus);
    QFETCH(bool, withoutTrigger);

    ErpTestDatabase db(lax ? laxFixtureServer() : fixtureServer());
    ConnectionSettings connection = db.connection();
    if (withoutTrigger) {
        connection.user = QStringLiteral("nt_") + connection.database;
        connection.password = QStringLiteral("semgatilho");
    }
    const CommandResult result = check(script, db, withoutTrigger ? connection : ConnectionSettings());
    const auto dropped = qScopeGuard([&] { dropUser(db, connection); });
    QCOMPARE(result.err, QString());
    QCOMPARE(linesWith(result.out, QStringLiteral("comissao_clie.lote")), lines);
    QCOMPARE(result.status, status);
    // The check inserted nothing, not even to try.
    QCOMPARE(db.rows(QStringLiteral("select count(*) from comissao_clie")), QStringList{QStringLiteral("0")});

    const CommandResult run = runAs(connection);
    QVERIFY2(run.status == runStatus, qPrintable(QString::number(run.status) + u' ' + run.err));
    if (runStatus == 0)
        QVERIFY(db.commissions().size() > 10);
    else
        QVERIFY2(run.err.contains(QStringLiteral("Field 'lote' doesn't have a default value")), qPrintable(run.err));
}

void TestSetupCheck::columnTypes_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("line"); // empty: none names the column

    const QString text = QStringLiteral("atenção: a coluna %1 é %2, texto, e a geração a lê como número: um valor "
                                        "como \"1.234,50\" ou \"10%\" vira outro número; use um tipo numérico (INT "
                                        "ou DECIMAL)");
    const QString closing = QStringLiteral("atenção: a coluna pedido.data_encerrado é %1, não DATE: a compra mínima "
                                           "compara o encerramento com <= 'aaaa-mm-dd', e os pedidos encerrados "
                                           "depois da meia-noite do último dia não entram na soma das compras; "
                                           "guarde nela só a data (DATE)");
    // clang-format off
    QTest::newRow("data_encerrado DATE") << "" << "pedido.data_encerrado" << "";
    QTest::newRow("data_encerrado DATETIME") << "alter table pedido modify data_encerrado datetime null;"
        << "pedido.data_encerrado" << closing.arg("DATETIME");
    QTest::newRow("data_encerrado TIMESTAMP") << "alter table pedido modify data_encerrado timestamp null;"
        << "pedido.data_encerrado" << closing.arg("TIMESTAMP");
    QTest::newRow("compra_minima VARCHAR") << "alter table cliente modify compra_minima varchar(20) null;"
        << "cliente.compra_minima" << text.arg("cliente.compra_minima", "VARCHAR");
    QTest::newRow("sponsor CHAR") << "alter table cliente modify cliente char(10) null;"
        << "cliente.cliente" << text.arg("cliente.cliente", "CHAR");
    QTest::newRow("level percentage TEXT") << "alter table nivel_comissao modify percentual text null;"
        << "nivel_comissao.percentual" << text.arg("nivel_comissao.percentual", "TEXT");
    QTest::newRow("item total DECIMAL") << "" << "items_pedido.total" << "";
    // clang-format on
}

// Types a run lives with but reads wrong: a warning naming the column, and the check still
// passes.
void TestSetupCheck::columnTypes() {
    QFETCH(QString, script);
    QFETCH(QString, column);
    QFETCH(QString, line);

    ErpTestDatabase db;
    const CommandResult result = check(script, db);
    QCOMPARE(result.err, QString());
    QCOMPARE(linesWith(result.out, QStringLiteral("coluna ") + column + u' '),
             line.isEmpty() ? QStringList() : QStringList{line});
    QCOMPARE(result.status, 0);
}

// On a server that tells `Pedido` from `pedido` (lower_case_table_names = 0, Linux's default)
// a table kept in another letter case is one the run's statements do not find.
void TestSetupCheck::tableInOtherCase() {
    ErpTestDatabase db;
    QVERIFY2(db.isReady(), qPrintable(db.error()));
    if (db.rows(QStringLiteral("select @@lower_case_table_names")) != QStringList{QStringLiteral("0")})
        QSKIP("the test server does not tell table names apart by letter case");
    const CommandResult result = check(QStringLiteral("rename table pedido to Pedido;"), db);
    QCOMPARE(result.err, QString());
    QCOMPARE(linesWith(result.out, QStringLiteral("Pedido")),
             QStringList{QStringLiteral("corrigir: a tabela pedido não existe no banco %1, mas Pedido existe: este "
                                        "servidor distingue maiúsculas de minúsculas nos nomes das tabelas "
                                        "(lower_case_table_names = 0) e a geração usa pedido; renomeie a tabela "
                                        "(RENAME TABLE Pedido TO pedido) ou use um servidor com "
                                        "lower_case_table_names = 1")
                             .arg(db.connection().database)});
    QCOMPARE(result.status, 2);
    // The other tables are still checked as usual.
    QVERIFY2(result.out.split(u'\n').contains(QStringLiteral("ok: tabela cliente com as colunas usadas")),
             qPrintable(result.out));
}

// A server that takes no writes: the check says so and fails, and a run by a user of the
// kind the README asks for (SELECT, and INSERT and DELETE on comissao_clie) indeed writes
// nothing. The fixture's own user may write on it anyway (READ ONLY ADMIN) and loads the data.
void TestSetupCheck::readOnlyServer() {
    ErpTestDatabase db(readOnlyFixtureServer());
    QVERIFY2(db.isReady() && db.run(demoData()), qPrintable(db.error()));
    ConnectionSettings connection = db.connection();
    connection.user = QStringLiteral("ro_") + connection.database;
    connection.password = QStringLiteral("sogravar");
    const QString account = QStringLiteral("'%1'@'127.0.0.1'").arg(connection.user);
    QVERIFY2(db.run(QStringLiteral("drop user if exists %1;\ncreate user %1 identified by '%2';\n"
                                   "grant select on %3.* to %1;\ngrant insert, delete on %3.comissao_clie to %1;")
                        .arg(account, connection.password, connection.database)),
             qPrintable(db.error()));
    QTemporaryDir dir;
    const QString ini = writeSettings(dir.path(), connection);
    const CommandResult result = runGerar({"--ini", ini, "--check"});
    const CommandResult run = runGerar({"--ini", ini});
    db.run(QStringLiteral("drop user if exists %1;").arg(account));

    QCOMPARE(result.err, QString());
    QCOMPARE(linesWith(result.out, QStringLiteral("leitura")),
             QStringList{QStringLiteral("corrigir: o servidor está só para leitura (read_only = ON): a geração não "
                                        "consegue gravar em comissao_clie; aponte HOST para o servidor principal ou "
                                        "peça ao administrador SET GLOBAL read_only = OFF")});
    QCOMPARE(result.status, 2);
    QVERIFY2(run.status != 0 && run.err.contains(QStringLiteral("read-only")), qPrintable(run.err));
    QCOMPARE(db.commissions(), QStringList());
}

void TestSetupCheck::periodValues_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("runStatus");
    for (const UnwritableCase& unwritable : unwritableCases())
        QTest::newRow(qPrintable(unwritable.name)) << unwritable.script << unwritable.lines << unwritable.runStatus;
}

// A run stops at the first order that carries such a value, in the server's or the driver's
// words and naming neither the order nor the value; the check names each beforehand, as a
// line to fix (exit 2, as for every such line), and a run on the period proves it.
void TestSetupCheck::periodValues() {
    QFETCH(QString, script);
    QFETCH(QStringList, lines);
    QFETCH(int, runStatus);

    ErpTestDatabase db;
    QVERIFY2(db.isReady() && db.run(unwritableNetwork()) && db.run(script), qPrintable(db.error()));
    QTemporaryDir dir;
    const QString ini = writeSettings(dir.path(), db.connection());
    const CommandResult result = runGerar({"--ini", ini, "--check"});

    QStringList expected;
    for (const QString& line : std::as_const(lines))
        expected << QStringLiteral("corrigir: ") + line +
                        QStringLiteral(" (a geração para ao chegar nele: corrija-o no ERP antes de gerar)");
    if (expected.isEmpty())
        expected << QStringLiteral("ok: nenhum pedido do período, nível ou graduação com data ou valor que a geração "
                                   "não consiga gravar");
    QCOMPARE(linesWith(result.out, QStringLiteral("a geração para ao chegar nele")) +
                 linesWith(result.out, QStringLiteral("ok: nenhum pedido do período")),
             expected);
    QVERIFY2(result.status == (lines.isEmpty() ? 0 : 2), qPrintable(result.out + result.err));
    // Every other line of the check passes: these alone decide its status.
    QCOMPARE(linesWith(result.out, QStringLiteral("corrigir:")).size(), lines.size());

    const CommandResult run = runGerar({"--ini", ini});
    QVERIFY2(run.status == runStatus, qPrintable(run.err));
}

QTEST_GUILESS_MAIN(TestSetupCheck)
#include "tst_setupcheck.moc"
