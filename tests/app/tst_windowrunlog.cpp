// The window's runs in the run log: each run that passes the host test leaves one entry
// naming what started it, the silent connection failure stays silent on screen but is
// written down, a run refused because another holds the database is written down (and shown in
// the window's own line, not in a box), and the password never reaches the file.
#include "ErpTestDatabase.h"
#include "ModalWatcher.h"
#include "app/Quarvel.h"
#include "database/MysqlConnection.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {
// Gives the log as text ready to compare: the first three bytes, the length of a UTF-8 byte order
// mark, are dropped and CRLF becomes LF, so expected lines can end in a plain \n. A file that
// cannot be opened gives an empty string, so a missing log shows up as a failed comparison in the
// caller.
QString readLog(const QString& dir) {
    QFile file(dir + QStringLiteral("/QuarvelAutomatico.log"));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll().mid(3)).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// The connection's keys as ERP.INI holds them, then `lines`.
QByteArray connectionIni(const ConnectionSettings& connection, const QByteArray& lines = QByteArray()) {
    return QStringLiteral("[QUARVELAUTOMATICO]\r\nHOST=%1\r\nBANCO=%2\r\nPORTA=%3\r\nUSUARIO=%4\r\nSENHA=%5\r\n")
               .arg(connection.host, connection.database)
               .arg(connection.port)
               .arg(connection.user, connection.password)
               .toLatin1() +
           lines;
}

bool writeFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

void fillConnectionBoxes(Quarvel& window, const ConnectionSettings& connection) {
    window.setBoxText(SettingsKey::Host, connection.host);
    window.setBoxText(SettingsKey::Banco, connection.database);
    window.setBoxText(SettingsKey::Porta, QString::number(connection.port));
    window.setBoxText(SettingsKey::Usuario, connection.user);
    window.setBoxText(SettingsKey::Senha, connection.password);
}

// Compared whole in two places: as the text of the box, and after "recusada: " in the log's result
// line. A change to the program's wording has to be made here too.
const QString Refusal = QStringLiteral("Outra geração de comissões está gravando neste banco, no computador 127.0.0.1. "
                                       "Esta geração não gravou nada: tente de novo quando aquela terminar.");
} // namespace

class TestWindowRunLog : public QObject {
    Q_OBJECT

private slots:
    void runIsLogged_data();
    void runIsLogged();
    void emptyHostLeavesNoEntry();
    void networkKeysReadWhenARunStarts_data();
    void networkKeysReadWhenARunStarts();
    void connectionValueRefused_data();
    void connectionValueRefused();
    void fallbackOfTheFileSaid_data();
    void fallbackOfTheFileSaid();
    void codeOutsideIntRefused_data();
    void codeOutsideIntRefused();
};

void TestWindowRunLog::runIsLogged_data() {
    QTest::addColumn<bool>("byTimer");
    QTest::addColumn<bool>("wrongPassword");
    QTest::addColumn<bool>("failingInsert");
    QTest::addColumn<bool>("anotherRunHolds"); // the test's session holds the run's claim
    QTest::addColumn<QString>("starter");
    QTest::addColumn<QString>("result");

    // clang-format off
    QTest::newRow("timer, complete") << true << false << false << false << "temporizador da janela" << "concluída, todos os pedidos percorridos";
    QTest::newRow("gerar, complete") << false << false << false << false << "botão \"gerar\" da janela" << "concluída, todos os pedidos percorridos";
    QTest::newRow("timer, wrong password") << true << true << false << false << "temporizador da janela" << "sem conexão com o servidor: Access denied for user";
    QTest::newRow("gerar, failing insert") << false << false << true << false << "botão \"gerar\" da janela" << "um comando SQL falhou e encerrou a geração: Pedido 1, membro 50 (PEDIDO): a gravação do registro falhou: insercao recusada\n";
    QTest::newRow("timer, another run holds the database") << true << false << false << true << "temporizador da janela" << "recusada: " + Refusal + "\n";
    // clang-format on
}

void TestWindowRunLog::runIsLogged() {
    QFETCH(bool, byTimer);
    QFETCH(bool, wrongPassword);
    QFETCH(bool, failingInsert);
    QFETCH(bool, anotherRunHolds);
    QFETCH(QString, starter);
    QFETCH(QString, result);

    ErpTestDatabase db;
    if (!db.isReady() || !db.run(QStringLiteral("insert into nivel_comissao values (1, 10, 0);\n"
                                                "insert into grupo values (1, 'g', 'S');\n"
                                                "insert into produto values (10, 'p', 1);\n"
                                                "insert into cliente (codigo, cliente) values (50, 0), (100, 50);\n"
                                                "insert into pedido (codigo, cliente, data_encerrado, status, "
                                                "perccomissao) values (1, 100, curdate(), 'F', 100);\n"
                                                "insert into items_pedido (pedido, produto, total) values "
                                                "(1, 10, 123.45);")))
        QFAIL(qPrintable(db.error()));
    if (failingInsert &&
        !db.failOnCommission(QStringLiteral("INSERT"), QStringLiteral("1"), QStringLiteral("insercao recusada")))
        QFAIL(qPrintable(db.error()));
    if (anotherRunHolds && !db.run(QStringLiteral("select get_lock(left(concat('quarvel_automatico:', database()), "
                                                  "64), 0);")))
        QFAIL(qPrintable(db.error()));
    QTemporaryDir dir;
    Quarvel window(dir.filePath(QStringLiteral("ERP.INI")));
    const ConnectionSettings& connection = db.connection();
    const QString password = wrongPassword ? QStringLiteral("senhaerrada") : connection.password;
    window.setBoxText(SettingsKey::Host, connection.host);
    window.setBoxText(SettingsKey::Banco, connection.database);
    window.setBoxText(SettingsKey::Porta, QString::number(connection.port));
    window.setBoxText(SettingsKey::Usuario, connection.user);
    window.setBoxText(SettingsKey::Senha, password);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // Any box that opens is counted and closed, so a run that shows one cannot hang the test;
    // the log as it was while the box was open shows whether the entry came first.
    QStringList boxes;
    QString logWhileBoxOpen;
    QTimer watcher;
    connect(&watcher, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            boxes << box->text();
            logWhileBoxOpen = readLog(dir.path());
            box->accept();
        }
    });
    watcher.start(10);
    if (byTimer)
        window.Timer1Timer();
    else
        window.Button3Click();

    const QString log = readLog(dir.path());
    if (failingInsert) {
        // The window's own error display keeps the failure's words; the log names the member.
        QCOMPARE(boxes, QStringList{QStringLiteral("insercao recusada.")});
        QCOMPARE(logWhileBoxOpen, log);
    } else {
        // A refusal opens no box: the window says it in its own line (tst_mainwindow).
        QCOMPARE(boxes, QStringList());
    }
    QCOMPARE(log.count(QStringLiteral("=== Geração de comissões ===")), 1);
    QVERIFY2(log.contains(QStringLiteral("Iniciada por: %1\n").arg(starter)), qPrintable(log));
    QVERIFY2(log.contains(QStringLiteral("Resultado: ") + result), qPrintable(log));
    QVERIFY(log.contains(QStringLiteral("Servidor: %1, porta %2, banco %3, usuário %4\n")
                             .arg(connection.host)
                             .arg(connection.port)
                             .arg(connection.database, connection.user)));
    if (!wrongPassword && !failingInsert && !anotherRunHolds)
        QVERIFY2(log.contains(QStringLiteral("Comissões de nível (PEDIDO): 1 registros, soma da comissão 12,35\n")),
                 qPrintable(log));
    QVERIFY(!log.contains(password));
}

// With no settings file and no box filled in, the host is empty when the timer fires. The check is
// on the file's existence, since readLog() gives the same empty string for a missing log and an
// empty one.
void TestWindowRunLog::emptyHostLeavesNoEntry() {
    QTemporaryDir dir;
    Quarvel window(dir.filePath(QStringLiteral("ERP.INI")));
    window.Timer1Timer();
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("QuarvelAutomatico.log"))));
}

void TestWindowRunLog::networkKeysReadWhenARunStarts_data() {
    QTest::addColumn<QByteArray>("lines");
    QTest::addColumn<QString>("result"); // %1: the settings file

    // The expected refusal is built by the program's own function from these settings, so the row
    // checks that this text reaches the log, not how it is worded.
    NetworkSettings tls;
    tls.tls = true;
    // clang-format off
    QTest::newRow("SSL=S, the server in clear: refused") << QByteArray("SSL=S\r\n")
        << "sem conexão com o servidor: " + unencryptedRefusal(QSqlDatabase(), tls) + "\n";
    QTest::newRow("TEMPO_LIMITE unreadable: no connection, the reason") << QByteArray("TEMPO_LIMITE=nunca\r\n")
        << "sem conexão com o servidor: o valor de TEMPO_LIMITE não é um número inteiro de segundos entre 1 e "
           "86400: \"nunca\" (em %1)\n";
    QTest::newRow("SSL=N, a time-out: as usual") << QByteArray("SSL=N\r\nTEMPO_LIMITE=60\r\n")
        << "concluída, todos os pedidos percorridos\n";
    // clang-format on
}

// The window has no box for SSL, SSL_CA and TEMPO_LIMITE: it reads them from the file when a
// run starts (here written after the window opened), and a connection they refuse stays off
// the screen, in the log only.
void TestWindowRunLog::networkKeysReadWhenARunStarts() {
    QFETCH(QByteArray, lines);
    QFETCH(QString, result);

    ErpTestDatabase db;
    QVERIFY2(db.isReady() && db.run(QStringLiteral("insert into nivel_comissao values (1, 10, 0);\n")),
             qPrintable(db.error()));
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("ERP.INI"));
    Quarvel window(ini);
    fillConnectionBoxes(window, db.connection());
    QFile file(ini);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[QUARVELAUTOMATICO]\r\n" + lines);
    file.close();

    QStringList boxes;
    QTimer watcher;
    connect(&watcher, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            boxes << box->text();
            box->accept();
        }
    });
    watcher.start(10);
    window.Button3Click();
    QCOMPARE(boxes, QStringList());
    const QString log = readLog(dir.path());
    QVERIFY2(
        log.contains(QStringLiteral("Resultado: ") + (result.contains(QLatin1String("%1")) ? result.arg(ini) : result)),
        qPrintable(log));
}

void TestWindowRunLog::connectionValueRefused_data() {
    QTest::addColumn<SettingsKey>("key");
    QTest::addColumn<QString>("text"); // put into the key's box
    QTest::addColumn<QString>("result");

    // clang-format off
    QTest::newRow("port past 65535, which would wrap to another") << SettingsKey::Porta << "99841"
        << "sem conexão com o servidor: a porta 99841 está fora do intervalo de 1 a 65535\n";
    QTest::newRow("port 0") << SettingsKey::Porta << "0"
        << "sem conexão com o servidor: a porta 0 está fora do intervalo de 1 a 65535\n";
    QTest::newRow("empty database") << SettingsKey::Banco << ""
        << "sem conexão com o servidor: BANCO está vazio: informe o nome do banco\n";
    QTest::newRow("NUL in the database") << SettingsKey::Banco << QStringLiteral("erp") + QChar(u'\0') + "x"
        << "sem conexão com o servidor: o valor de BANCO contém um caractere nulo, que cortaria o valor na conexão\n";
    QTest::newRow("NUL in the password") << SettingsKey::Senha << QStringLiteral("a") + QChar(u'\0')
        << "sem conexão com o servidor: o valor de SENHA contém um caractere nulo, que cortaria o valor na conexão\n";
    // clang-format on
}

// A value the client library would take otherwise than typed (a port it wraps, a text it cuts
// at a NUL byte) or that fails only later (no database) ends the run before it connects, as a
// port that is not a number does: off the screen, in the log, with its reason.
void TestWindowRunLog::connectionValueRefused() {
    QFETCH(SettingsKey, key);
    QFETCH(QString, text);
    QFETCH(QString, result);

    ErpTestDatabase db;
    QVERIFY2(db.isReady() && db.run(QStringLiteral("insert into nivel_comissao values (1, 10, 0);\n")),
             qPrintable(db.error()));
    QTemporaryDir dir;
    Quarvel window(dir.filePath(QStringLiteral("ERP.INI")));
    fillConnectionBoxes(window, db.connection());
    window.setBoxText(key, text);

    ModalWatcher boxes;
    window.Button3Click();
    QCOMPARE(boxes.texts(), QStringList());
    const QString log = readLog(dir.path());
    QVERIFY2(log.contains(QStringLiteral("Resultado: ") + result), qPrintable(log));
    QCOMPARE(db.commissions(), QStringList());
}

void TestWindowRunLog::fallbackOfTheFileSaid_data() {
    QTest::addColumn<QString>("keys");  // lines of ERP.INI beside the connection's
    QTest::addColumn<QString>("typed"); // the base date typed into its box before the run; empty: none
    QTest::addColumn<QStringList>("notes");

    const QString badDate =
        QStringLiteral("DATABASE em ERP.INI não é uma data (31/02/2027): período = mês corrente do servidor");
    const QString badType =
        QStringLiteral("TIPOMOVIMENTO em ERP.INI não é um número (abc): todos os tipos de movimento");
    QTest::newRow("a base date that is no date") << "DATABASE=31/02/2027\n"
                                                 << "" << QStringList{badDate};
    QTest::newRow("a movement type that is no number") << "TIPOMOVIMENTO=abc\n"
                                                       << "" << QStringList{badType};
    QTest::newRow("both") << "DATABASE=31/02/2027\nTIPOMOVIMENTO=abc\n"
                          << "" << QStringList{badDate, badType};
    // The operator's own date is the run's period: the file's text no longer counts.
    QTest::newRow("a date typed over it before the run") << "DATABASE=31/02/2027\n"
                                                         << "01/03/2024" << QStringList{};
    QTest::newRow("a date and a type the boxes take") << "DATABASE=01/03/2024\nTIPOMOVIMENTO=0\n"
                                                      << "" << QStringList{};
}

// A key the boxes took only as their fallback is said in the run's log entry, as the command
// says it, while the box still shows what it was loaded with.
void TestWindowRunLog::fallbackOfTheFileSaid() {
    QFETCH(QString, keys);
    QFETCH(QString, typed);
    QFETCH(QStringList, notes);

    ErpTestDatabase db;
    QVERIFY2(db.isReady() && db.run(QStringLiteral("insert into nivel_comissao values (1, 10, 0);\n")),
             qPrintable(db.error()));
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("ERP.INI"));
    QVERIFY(writeFile(ini, connectionIni(db.connection(), keys.toLatin1())));
    Quarvel window(ini);
    if (!typed.isEmpty())
        window.setBoxText(SettingsKey::Database, typed);

    window.Button3Click();
    const QString log = readLog(dir.path());
    QVERIFY2(log.contains(QStringLiteral("Resultado: concluída")), qPrintable(log));
    const QString attention = QStringLiteral("Atenção: ");
    QStringList said;
    for (const QString& line : log.split(QLatin1Char('\n'))) {
        if (line.startsWith(attention))
            said << line.trimmed().mid(attention.size());
    }
    QCOMPARE(said, notes);
}

void TestWindowRunLog::codeOutsideIntRefused_data() {
    QTest::addColumn<bool>("byTimer");
    QTest::addColumn<QByteArray>("lines"); // the file's codes, loaded into the boxes
    QTest::addColumn<QString>("typed");    // then put into the box "empresa", unless empty
    QTest::addColumn<QString>("refusal");  // empty: the run goes on and writes

    const QString above = QStringLiteral("o valor de %1 está fora do intervalo de -2147483648 a 2147483647 que a "
                                         "coluna comissao_clie.%2 guarda: %3");
    // clang-format off
    QTest::newRow("timer, company 2147483648 from ERP.INI") << true << QByteArray("EMPRESA=2147483648\r\n") << ""
        << above.arg("EMPRESA", "empresa", "2147483648");
    QTest::newRow("gerar, company past INT put into the box") << false << QByteArray() << "2147483648"
        << above.arg("EMPRESA", "empresa", "2147483648");
    QTest::newRow("gerar, user -2147483649 from ERP.INI") << false << QByteArray("USUARIO_COMISSAO=-2147483649\r\n") << ""
        << above.arg("USUARIO_COMISSAO", "usuario", "-2147483649");
    QTest::newRow("timer, both just inside") << true << QByteArray("EMPRESA=-2147483648\r\nUSUARIO_COMISSAO=2147483647\r\n")
        << "" << "";
    // clang-format on
}

// A code the record's columns cannot hold is refused when a run starts, as a failed run is:
// nothing is written, the operator reads why, and the log's entry says it first.
void TestWindowRunLog::codeOutsideIntRefused() {
    QFETCH(bool, byTimer);
    QFETCH(QByteArray, lines);
    QFETCH(QString, typed);
    QFETCH(QString, refusal);

    ErpTestDatabase db;
    QVERIFY2(db.isReady() &&
                 db.run(QStringLiteral("insert into nivel_comissao values (1, 10, 0);\n"
                                       "insert into grupo values (1, 'g', 'S');\n"
                                       "insert into produto values (10, 'p', 1);\n"
                                       "insert into cliente (codigo, cliente) values (50, 0), (100, 50);\n"
                                       "insert into pedido (codigo, cliente, data_encerrado, status, "
                                       "perccomissao) values (1, 100, curdate(), 'F', 100);\n"
                                       "insert into items_pedido (pedido, produto, total) values (1, 10, 123.45);")),
             qPrintable(db.error()));
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("ERP.INI"));
    QVERIFY(writeFile(ini, connectionIni(db.connection(), lines)));
    Quarvel window(ini);
    if (!typed.isEmpty())
        window.findChild<QLineEdit*>(QStringLiteral("empresa"))->setText(typed);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    ModalWatcher watcher;
    QString logWhileBoxOpen;
    watcher.onShown = [&](int) { logWhileBoxOpen = readLog(dir.path()); };
    if (byTimer)
        window.Timer1Timer();
    else
        window.Button3Click();

    const QStringList boxes = watcher.texts();
    const QString log = readLog(dir.path());
    QCOMPARE(log.count(QStringLiteral("=== Geração de comissões ===")), 1);
    if (refusal.isEmpty()) {
        QCOMPARE(boxes, QStringList());
        QCOMPARE(db.rows(QStringLiteral("select empresa, usuario from comissao_clie")),
                 QStringList{QStringLiteral("-2147483648|2147483647")});
        return;
    }
    QCOMPARE(boxes, QStringList{refusal + u'.'}); // as the error display ends a message
    QCOMPARE(db.commissions(), QStringList());
    QVERIFY2(log.contains(QStringLiteral("Resultado: interrompida: ") + refusal + u'\n'), qPrintable(log));
    QCOMPARE(logWhileBoxOpen, log);
    QVERIFY(window.isVisible()); // the window stays, and a timed run tries again
}

// The window and its boxes are widgets, so this main has to create a QApplication.
QTEST_MAIN(TestWindowRunLog)
#include "tst_windowrunlog.moc"
