// quarvel-gerar --explicar run as a process against the real server on the demo network: for
// every order, the record lines it prints are that order's lines in the CSV of the run that
// follows; it writes nothing and logs nothing; a malformed list and each exit status come from
// a real cause.
#include "ErpTestDatabase.h"
#include "GerarProcess.h"

#include "command/CsvWriter.h"

#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The lines an explanation prints under the CSV's header, per order ("Pedido N: ..." starts an
// order). Every order asked about gets an entry, empty when it has no record line.
QMap<qint64, QStringList> explainedLines(const QString& out) {
    // Parses the text as a small state machine. An "Pedido N: " line sets the current order, the
    // CSV header switches record collection on, and an empty line or the next order switches it
    // off. Everything outside such a block is explanation in prose and is skipped.
    QMap<qint64, QStringList> orders;
    static const QRegularExpression orderLine(QStringLiteral("^Pedido (\\d+): "));
    qint64 current = 0;
    bool inRecords = false;
    for (const QString& line : out.split(u'\n')) {
        const QRegularExpressionMatch match = orderLine.match(line);
        if (match.hasMatch()) {
            current = match.captured(1).toLongLong();
            // The bare operator[] is there for its side effect: it inserts an empty list, so an
            // order without record lines still counts in the size check and is compared with the
            // run.
            orders[current];
            inRecords = false;
        } else if (line == CsvWriter::headerLine()) {
            // The header must match CsvWriter::headerLine() exactly. If the explanation printed
            // another header, no record would be collected and orders the run pays would fail the
            // comparison.
            inRecords = true;
        } else if (line.isEmpty()) {
            inRecords = false;
        } else if (inRecords) {
            orders[current] << line;
        }
    }
    return orders;
}

// A run's CSV lines per order (the first field), as the file holds them.
QMap<qint64, QStringList> csvLines(const QString& path, QString& header) {
    QMap<qint64, QStringList> orders;
    QFile file(path);
    // On failure the header stays as the caller passed it, empty in this test, so the caller's
    // header comparison reports the unreadable file.
    if (!file.open(QIODevice::ReadOnly))
        return orders;
    // The first three bytes are dropped before decoding. The header is compared whole, so a file
    // without that three-byte prefix would lose the start of its first field and fail there.
    QStringList lines = QString::fromUtf8(file.readAll().mid(3)).split(QStringLiteral("\r\n"));
    // split() returns at least one element even for empty text, so takeFirst() has something to
    // take.
    header = lines.takeFirst();
    for (const QString& line : std::as_const(lines)) {
        // The line break that ends the last record leaves an empty string after the split; without
        // this test it would be filed under order 0.
        if (!line.isEmpty())
            orders[line.section(u';', 0, 0).toLongLong()] << line;
    }
    return orders;
}

// With "extended" the server computes the checksum by reading the table row by row, so equal
// strings before and after a command mean that the content of comissao_clie is the same. Other
// tables are not covered.
QString checksum(ErpTestDatabase& db) {
    return db.rows(QStringLiteral("checksum table comissao_clie extended")).join(u';');
}

// The demo's orders: paid, not closed (1007), of earlier months (901, 801), without a
// commission item (1008), and one that does not exist.
const QString EveryOrder = QStringLiteral("1001,1002,1003,1004,1005,1006,1007,1008,901,801,5555");

} // namespace

// Each data row builds its own ErpTestDatabase and temporary directory, so a script that changes
// the demo network cannot leak into the next row.
class TestExplanationCommand : public QObject {
    Q_OBJECT

private slots:
    void sameLinesAsTheRunsCsv_data();
    void sameLinesAsTheRunsCsv();
    void exitStatus_data();
    void exitStatus();
};

// Each row gives SQL to run on top of the demo data and lines that must appear whole, column
// spacing included, in the explanation. %LASTMONTH% is filled in by the test, because the demo's
// dates move with the server's clock.
void TestExplanationCommand::sameLinesAsTheRunsCsv_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("expected"); // lines the explanation prints

    // clang-format off
    QTest::newRow("the demo network") << QString() << QStringList{
        "Período: pedidos encerrados no mês corrente do servidor; todos os tipos de movimento.",
        "Pedido 1001: a geração o percorre.",
        "Pedido 1007: a geração não o percorre: não está encerrado (status \"A\", a geração só percorre \"F\").",
        "Pedido 901: a geração não o percorre: encerrado em %LASTMONTH%, fora do período (o mês corrente do servidor).",
        "Pedido 1008: a geração não o percorre: não tem item de um grupo que gera comissão.",
        "Pedido 5555: a geração não o percorre: não existe pedido com este código.",
        "    2      5,00 %      6 Fábio Lima           S      150,00  0,00     nada: abaixo da compra mínima do membro",
        "  Comprador:                   16 Paulo Henrique Dias",
        "  Comissões de nível (PEDIDO), um membro por linha da tabela de níveis:",
        "  Bonificação de graduação (BONIFICACAO), sobre o valor líquido 237,50:"};
    // The three records all belong to order 1001 and differ in one respect each. The open one of
    // company 1 is listed as replaceable, the closed one makes member 7 get nothing at level 2,
    // and the open one of company 2 is listed as left alone.
    QTest::newRow("open record replaced, closed one kept, another company's left")
        << "insert into comissao_clie (empresa, usuario, data, movimento, tipo, cliente, valor, comissao, percentual, status, previsao, nivel) values "
           "(1, 2, '2024-01-02', 1001, 'PEDIDO', 11, 1, 99, 1, 'A', 'S', 1), (1, 2, '2024-01-02', 1001, 'PEDIDO', 7, 1, 98, 1, 'F', 'S', 2), "
           "(2, 2, '2024-01-02', 1001, 'PEDIDO', 4, 1, 97, 1, 'A', 'S', 3);"
        << QStringList{
        "  Registros abertos que a geração substituiria:",
        "    PEDIDO  1      11 Karina Duarte  99,00     1        02/01/2024",
        "    2      5,00 %      7 Gabriela Nunes     S      sem     0,00     nada: já tem registro fechado (F) deste pedido",
        "  Registros abertos que a geração deixaria como estão:"};
    // Pointing client 2 at client 4 closes a loop in the sponsor chain. Member 4 is met at level 3
    // and again at level 5, where the 1,50 replaces the level 3 record instead of adding a second
    // one.
    QTest::newRow("member reached twice through a loop")
        << "update cliente set cliente = 4 where codigo = 2;" << QStringList{
        "    5      valor 1,50  4 Diego Fernandes  S      sem     0,00     paga 1,50 (substitui o registro do nível 3)",
        "    Fim: o membro 4 Diego Fernandes aparece de novo (laço na cadeia de patrocinadores)."};
    // A percentage of 0 makes the base 0,00, so order 1002 gets no level commission while its
    // graduation bonus is still paid.
    QTest::newRow("an inactive member, a commission percentage of 0")
        << "update pedido set perccomissao = 0 where codigo = 1002;" << QStringList{
        "  Comissões de nível (PEDIDO): nenhuma: a base da comissão (0,00) não é positiva; a bonificação é paga mesmo assim.",
        "    2      5,00 %      5 Elaine Rocha       N      sem     0,00     nada: membro inativo"};
    // clang-format on
}

// Explains first and generates afterwards on the same database: the explanation must predict a run
// from the state that run will find, and the run changes that state.
void TestExplanationCommand::sameLinesAsTheRunsCsv() {
    QFETCH(QString, script);
    QFETCH(QStringList, expected);

    ErpTestDatabase db;
    if (!db.isReady() || !db.run(demoData()) || !db.run(script))
        QFAIL(qPrintable(db.error()));
    QTemporaryDir dir;
    const QString ini = writeSettings(dir.path(), db.connection());
    const QString before = checksum(db);

    const CommandResult explanation = runGerar({"--ini", ini, "--explicar", EveryOrder});
    // Standard error is compared before the status, so that a failing command shows its message in
    // the test report and not just a number.
    QCOMPARE(explanation.err, QString());
    QCOMPARE(explanation.status, 0);
    QCOMPARE(checksum(db), before);
    QVERIFY(!QFile::exists(runLogPath(dir.path())));
    const QStringList printed = explanation.out.split(u'\n');
    const QString lastMonth =
        db.rows(QStringLiteral("select date_format(curdate() - interval 1 month, '%d/%m/%Y')")).value(0);
    // The loop takes each line by value because the placeholder is replaced in it.
    for (QString line : expected) {
        line.replace(QStringLiteral("%LASTMONTH%"), lastMonth);
        QVERIFY2(printed.contains(line), qPrintable(line + QStringLiteral("\n--- printed:\n") + explanation.out));
    }

    const QString csv = dir.filePath(QStringLiteral("geracao.csv"));
    const CommandResult run = runGerar({"--ini", ini, "--csv", csv});
    QCOMPARE(run.status, 0);
    QString header;
    const QMap<qint64, QStringList> ran = csvLines(csv, header);
    QCOMPARE(header, CsvWriter::headerLine());
    // Without this check, an empty CSV and an explanation without record lines would agree with
    // each other and prove nothing.
    QVERIFY(!ran.isEmpty());
    const QMap<qint64, QStringList> explained = explainedLines(explanation.out);
    // Ten commas make eleven orders. The map merges equal codes, so EveryOrder must not name an
    // order twice.
    QCOMPARE(explained.size(), EveryOrder.count(u',') + 1);
    // value() gives an empty list for an order missing from the CSV, so an order the run does not
    // pay must have no explained line either. The sequence of the lines counts too.
    for (auto it = explained.cbegin(); it != explained.cend(); ++it)
        QCOMPARE(it.value(), ran.value(it.key()));
    // The opposite direction: the run may not pay an order that was not asked about. A payable
    // order added to the demo data must therefore be added to EveryOrder as well.
    for (auto it = ran.cbegin(); it != ran.cend(); ++it)
        QVERIFY2(explained.contains(it.key()), qPrintable(QString::number(it.key())));
}

void TestExplanationCommand::exitStatus_data() {
    QTest::addColumn<QString>("setup"); // SQL run on the demo network, or "closed port"
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("error"); // a line of standard error; empty: none at all
    QTest::addColumn<QString>("out");   // a line of standard output

    // The view takes the table's name and passes each percentage through a function that raises an
    // error for code 4 only. Other graduations still read normally, so the failure comes in the
    // middle of the explanation and not at its start.
    const QString failingGraduation = QStringLiteral(
        "rename table graduacao_marketing to graduacao_guardada;\n"
        "create function percentual_de(codigo int, percentual double) returns double deterministic begin "
        "if codigo = 4 then signal sqlstate '45000' set message_text = 'graduacao bloqueada'; end if; "
        "return percentual; end;\n"
        "create view graduacao_marketing as select codigo, descricao, percentual_de(codigo, percentual) as "
        "percentual from graduacao_guardada;");
    // The number filled in is the position in the list, counted from 1. "1001," gives 2, for the
    // empty entry after the comma, while "1001;1002" gives 1, because without a comma it is a
    // single entry.
    const QString malformed = QStringLiteral("quarvel-gerar: --explicar espera códigos de pedido (números inteiros "
                                             "positivos) separados por vírgula; o %1º não é um código");
    // clang-format off
    QTest::newRow("0: blanks around the codes, a code twice") << "" << QStringList{"--explicar", " 1008 , 1007,1008"}
        << 0 << "" << "Pedido 1007: a geração não o percorre: não está encerrado (status \"A\", a geração só percorre \"F\").";
    // Order 1007 is not closed and order 1003 is of another movement type, so neither reaches the
    // level table and its emptiness does no harm. The row for status 4 empties the same table but
    // asks about 1001, which needs it.
    QTest::newRow("0: empty level table, no order needs it") << "delete from nivel_comissao;"
        << QStringList{"--explicar", "1007,1003", "--data-base", "01/01/2000", "--tipo-movimento", "2"} << 0 << ""
        << "Pedido 1003: a geração não o percorre: é do tipo de movimento 1; a geração só percorre o tipo 2.";
    QTest::newRow("0: closed before the base date") << "" << QStringList{"--explicar=1001", "--data-base", "01/01/2999"}
        << 0 << "" << "Pedido 1001: a geração não o percorre: encerrado em %TODAY%, fora do período (encerrados desde 01/01/2999).";
    QTest::newRow("0: interest above the items' total") << "update items_pedido set juroscheque = 300 where pedido = 1004;"
        << QStringList{"--explicar", "1004"} << 0 << ""
        << "Pedido 1004: a geração o percorre, mas não paga nada: o valor líquido (-100,10) não é positivo.";
    QTest::newRow("2: empty list") << "" << QStringList{"--explicar", ""} << 2 << malformed.arg(1) << "";
    QTest::newRow("2: trailing comma") << "" << QStringList{"--explicar", "1001,"} << 2 << malformed.arg(2) << "";
    QTest::newRow("2: not a number") << "" << QStringList{"--explicar", "1001,mil"} << 2 << malformed.arg(2) << "";
    QTest::newRow("2: zero") << "" << QStringList{"--explicar", "0"} << 2 << malformed.arg(1) << "";
    QTest::newRow("2: negative") << "" << QStringList{"--explicar", "-7"} << 2 << malformed.arg(1) << "";
    QTest::newRow("2: semicolons") << "" << QStringList{"--explicar", "1001;1002"} << 2 << malformed.arg(1) << "";
    QTest::newRow("2: without its value") << "" << QStringList{"--explicar"} << 2
        << "quarvel-gerar: falta o valor da opção --explicar (veja quarvel-gerar --help)" << "";
    QTest::newRow("2: with --csv") << "" << QStringList{"--explicar", "1001", "--csv", "x.csv"} << 2
        << "quarvel-gerar: --explicar não se combina com --preview, --csv nem --check" << "";
    QTest::newRow("2: empty host") << "" << QStringList{"--explicar", "1001", "--host", ""} << 2
        << "quarvel-gerar: HOST está vazio em %INI%: informe o servidor em ERP.INI ou com --host" << "";
    QTest::newRow("3: nothing listens on the port") << "closed port" << QStringList{"--explicar", "1001"} << 3
        << "Sem conexão com o servidor: %ANY%" << "";
    QTest::newRow("4: empty level table, a paid order needs it") << "delete from nivel_comissao;"
        << QStringList{"--explicar", "1007,1001"} << 4
        << "Atenção! É necessário definir os níveis de comissão para poder continuar!"
        << "  A geração pararia aqui: Atenção! É necessário definir os níveis de comissão para poder continuar!";
    // The reason is expected twice: on standard error, and on standard output at the point where
    // the explanation stops.
    QTest::newRow("5: a lookup fails in the bonus walk") << failingGraduation << QStringList{"--explicar", "1001"} << 5
        << "A geração parou: Pedido 1001: a leitura dos dados do pedido falhou: graduacao bloqueada"
        << "  A geração pararia aqui: Pedido 1001: a leitura dos dados do pedido falhou: graduacao bloqueada";
    // clang-format on
}

void TestExplanationCommand::exitStatus() {
    QFETCH(QString, setup);
    QFETCH(QStringList, options);
    QFETCH(int, status);
    QFETCH(QString, error);
    QFETCH(QString, out);

    ErpTestDatabase db;
    if (!db.isReady() || !db.run(demoData()))
        QFAIL(qPrintable(db.error()));
    QTcpServer server;
    int port = 0;
    if (setup == QLatin1String("closed port")) {
        QVERIFY(server.listen(QHostAddress::LocalHost));
        port = server.serverPort();
    } else {
        QVERIFY2(db.run(setup), qPrintable(db.error()));
    }
    QTemporaryDir dir;
    const QString ini =
        writeSettings(dir.path(), db.connection(),
                      port ? QStringList{QStringLiteral("PORTA=") + QString::number(port)} : QStringList());
    // Taken after the setup script, so that only changes made by the command itself can show up.
    const QString before = checksum(db);
    const CommandResult result = runGerar(QStringList{"--ini", ini} + options);

    QCOMPARE(result.status, status);
    QCOMPARE(checksum(db), before);
    QVERIFY(!QFile::exists(runLogPath(dir.path())));
    // An empty expectation is strict here: nothing at all may be on standard error.
    if (error.isEmpty()) {
        QCOMPARE(result.err, QString());
    } else if (error.endsWith(QStringLiteral("%ANY%"))) {
        // chopped(5) removes the five characters of "%ANY%". What remains must open standard
        // error, and the rest of the message is left free.
        QVERIFY2(result.err.startsWith(error.chopped(5)), qPrintable(result.err));
    } else {
        error.replace(QStringLiteral("%INI%"), ini);
        QVERIFY2(result.err.split(u'\n').contains(error), qPrintable(result.err));
    }
    // Unlike the error column, an empty value here means that standard output is not compared with
    // a line.
    if (!out.isEmpty()) {
        // The date comes from the database server, whose clock also dates the demo's orders, and
        // not from the machine running the test.
        out.replace(QStringLiteral("%TODAY%"),
                    db.rows(QStringLiteral("select date_format(curdate(), '%d/%m/%Y')")).value(0));
        QVERIFY2(result.out.split(u'\n').contains(out), qPrintable(result.out));
    }
    // A refused command line or a failed connection ends before anything is explained. Statuses 4
    // and 5 are left out because they print the explanation up to the point where it stops.
    if (status == 2 || status == 3)
        QCOMPARE(result.out, QString());
    QVERIFY(!result.out.contains(db.connection().password));
}

QTEST_GUILESS_MAIN(TestExplanationCommand)
#include "tst_explanationcommand.moc"
