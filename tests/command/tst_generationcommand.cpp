// quarvel-gerar run as a process against the real server: its records equal the window's,
// its CSV and log entry equal the table, each exit status comes from a real cause, the
// password appears nowhere it writes, and --check finds what a run would miss.
#include "ErpTestDatabase.h"
#include "FakeRunWindow.h"
#include "GerarProcess.h"
#include "ServerSessions.h"
#include "TableLock.h"

#include "command/CsvWriter.h"
#include "run/GenerationRun.h"
#include "runlog/RunFigures.h"
#include "statements/CommissionColumns.h"

#include "core/Errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>

namespace {

// A file that cannot be opened gives the text "<no file>" instead of an empty array, so a missing
// file and an empty one stay distinct and a failed comparison shows which it was.
QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<no file>");
}

// Stands at the target before a run, to show whether the run replaced it. It has neither the
// byte-order mark nor the header that csvRows looks for, so it cannot pass for a CSV the command
// wrote.
const QByteArray PreviousCsv = "the previous run's CSV\r\n";

// Gives the mark that newRows takes as `since`. An empty table gives 0 through coalesce, and
// `codigo > 0` then selects every record with a positive code. Take the mark after the test's own
// inserts and before the command starts, or the test's rows count as the run's.
qint64 maxCode(ErpTestDatabase& db) {
    return db.rows(QStringLiteral("select coalesce(max(codigo), 0) from comissao_clie")).value(0).toLongLong();
}

// Seventeen significant digits tell any two different doubles apart, so equal text means equal
// values. 0.1 becomes 0.10000000000000001, and a value that lost its last digits in the CSV gives
// another text.
QString exact(double value) {
    return QString::number(value, 'g', 17);
}

// The rows written after `since`, as the CSV holds them, every amount to its last digit.
QStringList newRows(ErpTestDatabase& db, qint64 since) {
    QSqlQuery query(db.admin());
    // The select list is built from the CSV's own column names, so the nth value of a record
    // belongs under the nth name. The query has no order, which is why the rows are sorted before
    // they are returned.
    query.exec(QStringLiteral("select ") + CsvWriter::columnNames().join(QStringLiteral(", ")) +
               QStringLiteral(" from comissao_clie where codigo > ") + QString::number(since));
    QStringList rows;
    while (query.next()) {
        QStringList fields;
        for (const QString& name : CsvWriter::columnNames()) {
            // The number of fields already collected is the index of the column to read: with four
            // collected, index 4 is read, which is valor. This holds only while each branch of the
            // switch appends exactly one field.
            const QVariant value = query.value(fields.size());
            // Amounts and dates are brought to the form csvRows yields, and the default branch
            // takes the value's plain text. The pointer is used unchecked, so every name in
            // columnNames() must be known to commissionColumn().
            switch (commissionColumn(name)->kind()) {
            case CommissionColumn::Kind::Amount:
                fields << exact(value.toDouble());
                break;
            case CommissionColumn::Kind::Date:
                fields << value.toDate().toString(QStringLiteral("dd/MM/yyyy"));
                break;
            default:
                fields << value.toString();
            }
        }
        rows << fields.join(u';');
    }
    // Sorted here and in csvRows, so the comparison ignores the order of the records but still
    // counts them: a record written twice appears twice.
    rows.sort();
    return rows;
}

// The CSV's lines after its header, its amounts read back as doubles.
QStringList csvRows(const QString& path, QString& header) {
    // A file that is missing or has no mark comes back as one marker row, which no database row
    // can equal, so the caller's comparison fails and names the cause. In those two cases `header`
    // is left as the caller passed it.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("<no CSV>")};
    const QByteArray bytes = file.readAll();
    if (!bytes.startsWith("\xEF\xBB\xBF"))
        return {QStringLiteral("<no byte-order mark>")};
    // The mark's three bytes are cut off first, or they would stick to the first column's name in
    // the header. Splitting on CR LF leaves a lone LF inside its line, where it shows up as a
    // difference.
    QStringList lines = QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"));
    // A file that ends in CR LF gives one empty piece after the last split. Only that piece is
    // dropped; an empty line further up stays and is reported.
    if (lines.last().isEmpty())
        lines.removeLast();
    header = lines.takeFirst();
    QStringList rows;
    for (const QString& line : std::as_const(lines)) {
        QStringList fields = line.split(u';');
        // The note a stopped run leaves at the end is such a line: one field in quotes where a
        // record has 13. Callers pick it out by its leading quote.
        if (fields.size() != CsvWriter::columnNames().size()) { // not a record: kept whole, for the test to see
            rows << line;
            continue;
        }
        for (qsizetype i = 0; i < fields.size(); ++i) {
            if (commissionColumn(CsvWriter::columnNames().at(i))->kind() != CommissionColumn::Kind::Amount)
                continue;
            bool ok = false;
            const double value = QString(fields.value(i)).replace(u',', u'.').toDouble(&ok);
            fields[i] = ok ? exact(value) : QStringLiteral("<not a number: %1>").arg(fields.value(i));
        }
        rows << fields.join(u';');
    }
    rows.sort();
    return rows;
}

// A user of the test's own on 127.0.0.1, with only `grants` ("select on %DB%.pedido", ...).
bool createUser(ErpTestDatabase& db, const QString& user, const QString& password, const QStringList& grants) {
    // The account name includes its quotes and host, so it can stand as it is in the drop, create
    // and grant statements. User and password are pasted between single quotes, so neither may
    // contain one.
    const QString account = QStringLiteral("'%1'@'127.0.0.1'").arg(user);
    // Dropping first makes the call repeatable: an account left on the server by a test that did
    // not reach its own drop would otherwise make the create statement fail.
    QString script =
        QStringLiteral("drop user if exists %1;\ncreate user %1 identified by '%2';\n").arg(account, password);
    // Each grant is copied before %DB% is filled in, because replace() changes the string it is
    // called on and the list is const.
    for (const QString& grant : grants)
        script += QStringLiteral("grant %1 to %2;\n")
                      .arg(QString(grant).replace(QStringLiteral("%DB%"), db.connection().database), account);
    return db.run(script);
}

// A user with every privilege a run needs but SELECT on comissao_clie.empresa, which only the
// closed-record check and the level removal (after a passed check) read: every check fails.
bool createUserWithoutEmpresa(ErpTestDatabase& db, const QString& user, const QString& password) {
    // The other tables are granted whole, so nothing but the reads of empresa is refused and the
    // run can still walk all its orders.
    QStringList grants;
    for (const char* table :
         {"pedido", "items_pedido", "produto", "grupo", "cliente", "graduacao_marketing", "nivel_comissao"})
        grants << QStringLiteral("select on %DB%.") + QLatin1String(table);
    // SELECT is given column by column, leaving empresa out, so the server refuses a statement
    // that reads it and names that column. INSERT and DELETE cover the whole table, so the run
    // goes on and ends with status 1 instead of stopping at its first write.
    grants << QStringLiteral("select (codigo, movimento, tipo, status, cliente) on %DB%.comissao_clie")
           << QStringLiteral("insert, delete on %DB%.comissao_clie");
    return createUser(db, user, password, grants);
}

// Whether `text` has the line `expected`, or a line starting with it when it ends in "…".
bool hasLine(const QString& text, const QString& expected) {
    // A plain `expected` must equal a whole line, so extra words before or after it count as a
    // miss. With "…" at the end, that one character is cut off and the rest must begin a line,
    // whatever follows.
    const QStringList lines = text.split(u'\n');
    if (!expected.endsWith(u'…'))
        return lines.contains(expected);
    return std::any_of(lines.cbegin(), lines.cend(),
                       [&](const QString& line) { return line.startsWith(expected.chopped(1)); });
}

// Accounts belong to the server, not to the test's database, so they have to be removed by hand.
// Tests call this before their comparisons, since a failed QCOMPARE or QVERIFY returns from the
// test at once. Because of `if exists` it can also be called when the row created no user.
void dropUser(ErpTestDatabase& db, const QString& user) {
    db.run(QStringLiteral("drop user if exists '%1'@'127.0.0.1';").arg(user));
}

// Makes a write of the run fail through a trigger whose message ends in `quoted` (e.g. the
// password, to see where it shows): "delete", the removal of the open level record of the
// member that order 1001 pays first; "insert", every insert. Any other setup arms nothing.
bool armFailingWrite(ErpTestDatabase& db, const QString& setup, const QString& quoted) {
    // A row trigger fires only when a row is really deleted, so an open record ('A') of order 1001
    // and member 11 is inserted first to give the run something to remove. The condition limits
    // the refusal to PEDIDO records; bonus records can still be removed.
    if (setup == QLatin1String("delete"))
        return db.run(QStringLiteral("insert into comissao_clie (empresa, usuario, movimento, tipo, cliente, status, "
                                     "previsao, nivel) values (1, 2, 1001, 'PEDIDO', 11, 'A', 'S', 1);")) &&
               db.failOnCommission(QStringLiteral("DELETE"), QStringLiteral("OLD.tipo = 'PEDIDO'"),
                                   QStringLiteral("remocao recusada ") + quoted);
    // The condition "1" holds for every row, so the run's very first insert is refused and nothing
    // is written.
    if (setup == QLatin1String("insert"))
        return db.failOnCommission(QStringLiteral("INSERT"), QStringLiteral("1"),
                                   QStringLiteral("insercao recusada ") + quoted);
    return true;
}

} // namespace

// Qt Test runs the private slots as tests; a slot whose name ends in _data is not a test but fills
// the table of rows for the slot it is named after, which then runs once per row. Every test sets
// up its own database and temporary folder, so no test depends on another having run.
class TestGenerationCommand : public QObject {
    Q_OBJECT

private slots:
    void sameRecordsAsTheWindow_data();
    void sameRecordsAsTheWindow();
    void exitStatus_data();
    void exitStatus();
    void fallbackSaid_data();
    void fallbackSaid();
    void settingsFileAsNotepadSavesIt_data();
    void settingsFileAsNotepadSavesIt();
    void passwordWithCapitals_data();
    void passwordWithCapitals();
    void summaryByLevelAndName();
    void previousMonth();
    void codeOutsideIntWritesNothing_data();
    void codeOutsideIntWritesNothing();
    void checkOptionLinesAndStatus_data();
    void checkOptionLinesAndStatus();
    void previewThenRun_data();
    void previewThenRun();
    void csvInPlace_data();
    void csvInPlace();
    void killedRunLeavesThePreviousCsv();
    void csvUnwritableAtTheEnd_data();
    void csvUnwritableAtTheEnd();
    void passwordMasking_data();
    void passwordMasking();
};

// The same values reach the two sides by different ways: base, tipo, empresa and usuario are set
// on the window, while settings and options must lead the command to the same ones. An invalid
// date means the server's current month and tipo 0 means every movement type. Rows that name no
// company or user expect 1 and 37.
void TestGenerationCommand::sameRecordsAsTheWindow_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<QDate>("base");
    QTest::addColumn<qint64>("tipo");
    QTest::addColumn<qint64>("empresa");
    QTest::addColumn<qint64>("usuario");
    QTest::addColumn<QStringList>("settings"); // ERP.INI's keys for the command
    QTest::addColumn<QStringList>("options");  // and its options

    // clang-format off
    QTest::newRow("server's month, every type")
        << "" << QDate() << qint64(0) << qint64(1) << qint64(37) << QStringList() << QStringList();
    // The key DATABASE holds the base date here, not the name of a database; that one is under
    // BANCO.
    QTest::newRow("base date and movement type from ERP.INI")
        << "" << QDate(2000, 1, 1) << qint64(1) << qint64(1) << qint64(37)
        << QStringList{"DATABASE=01/01/2000", "TIPOMOVIMENTO=1"} << QStringList();
    // ERP.INI says company 5 and the option says 3, and 3 is expected: the option wins. The
    // options also cover both spellings, the value as a separate argument and the value joined
    // with "=".
    QTest::newRow("base date, company and user from options")
        << "" << QDate(2000, 1, 1) << qint64(0) << qint64(3) << qint64(9)
        << QStringList{"EMPRESA=5"} << QStringList{"--data-base", "01/01/2000", "--empresa", "3", "--usuario-comissao=9"};
    // The old amounts 99, 98 and 97 mark which earlier records survive. Those with status 'A' are
    // open and may be replaced; the one with 'F' is closed and must stay as it is.
    QTest::newRow("open record replaced, closed one kept")
        << "insert into comissao_clie (empresa, usuario, movimento, tipo, cliente, valor, comissao, percentual, status, previsao, nivel) values "
           "(1, 2, 1001, 'PEDIDO', 11, 1, 99, 1, 'A', 'S', 1), (1, 2, 1001, 'PEDIDO', 7, 1, 98, 1, 'F', 'S', 2), "
           "(1, 2, 1001, 'BONIFICACAO', 7, 1, 97, 1, 'A', 'S', 0);"
        << QDate() << qint64(0) << qint64(1) << qint64(37) << QStringList() << QStringList();
    // The column cliente of the table cliente holds a member's sponsor. Putting 16 above member 1
    // closes a ring, so the climb from member to sponsor has no natural top and must still end,
    // with the same records on both sides.
    QTest::newRow("loop in the sponsor chain")
        << "update cliente set cliente = 16 where codigo = 1;"
        << QDate() << qint64(0) << qint64(1) << qint64(37) << QStringList() << QStringList();
    // clang-format on
}

// Two databases get the same data. GenerationRun works on the first inside this process, through
// the fake window; the command works on the second as a process of its own. The first result is
// then the expected value for the second.
void TestGenerationCommand::sameRecordsAsTheWindow() {
    QFETCH(QString, script);
    QFETCH(QDate, base);
    QFETCH(qint64, tipo);
    QFETCH(qint64, empresa);
    QFETCH(qint64, usuario);
    QFETCH(QStringList, settings);
    QFETCH(QStringList, options);

    ErpTestDatabase windowDb;
    ErpTestDatabase commandDb;
    // The row's script runs after the demo data on both databases, because it changes or adds to
    // that data. If it reached only one of them, the two runs would start from different tables.
    for (ErpTestDatabase* db : {&windowDb, &commandDb}) {
        if (!db->isReady() || !db->run(demoData()) || !db->run(script))
            QFAIL(qPrintable(db->error()));
    }

    FakeRunWindow window(windowDb.connection());
    // Rows without a base date leave the window's date alone, so that side also falls back on the
    // server's month.
    if (base.isValid())
        window.setBaseDate(base);
    window.tipoMovimento = tipo;
    window.empresa = empresa;
    window.usuario = usuario;
    GenerationRun generation(window);
    generation.ProcessaPedidos();
    QCOMPARE(window.closes, 1);
    const QStringList expected = windowDb.commissions();
    // Two empty tables would compare equal too, so the window's run must have produced a fair
    // number of records before the comparison means anything.
    QVERIFY(expected.size() > 10);

    QTemporaryDir dir;
    const QString ini = writeSettings(dir.path(), commandDb.connection(), settings);
    // Taken after the row's script, so records the script inserted, such as the closed one with
    // commission 98, are not expected in the CSV. The CSV lists what this run added, not what the
    // table holds.
    const qint64 since = maxCode(commandDb);
    const QString csv = dir.filePath(QStringLiteral("registros.csv"));
    const CommandResult result = runGerar(QStringList{"--ini", ini, "--csv", csv} + options);
    // Standard error is compared before the status, so a run that fails shows its own message in
    // the test's output and not just a number.
    QCOMPARE(result.err, QString());
    QCOMPARE(result.status, 0);
    QCOMPARE(commandDb.commissions(), expected);

    // The CSV holds exactly the rows the run added, every amount to its last digit.
    QString header;
    const QStringList written = csvRows(csv, header);
    QCOMPARE(header, QStringLiteral("movimento;tipo;nivel;cliente;valor;percentual;comissao;data;data_movimento;"
                                    "empresa;usuario;status;previsao"));
    QCOMPARE(written, newRows(commandDb, since));

    // The log entry's and the summary's figures are the table's.
    const QString log = readRunLog(dir.path());
    QCOMPARE(log.count(QStringLiteral("=== Geração de comissões ===")), 1);
    QVERIFY(log.contains(QStringLiteral("Iniciada por: comando quarvel-gerar\n")));
    QVERIFY(log.contains(QStringLiteral("Resultado: concluída, todos os pedidos percorridos\n")));
    // Both totals are computed again from the table, for records above the mark only, and must
    // appear as whole phrases in the log and in the printed summary.
    for (const auto& [kind, caption] :
         {std::pair{"PEDIDO", "Comissões de nível (PEDIDO)"}, std::pair{"BONIFICACAO", "Bonificações (BONIFICACAO)"}}) {
        const QStringList table = commandDb
                                      .rows(QStringLiteral("select count(*), coalesce(sum(comissao), 0) from "
                                                           "comissao_clie where tipo = '%1' and codigo > %2")
                                                .arg(QLatin1String(kind))
                                                .arg(since))
                                      .value(0)
                                      .split(u'|');
        // The sum is written the Brazilian way, with a point for thousands, a comma for decimals
        // and two places: 1234.5 reads "1.234,50". With no records the query's coalesce gives 0,
        // and the line must still be there with "0,00".
        const QString line =
            QStringLiteral("%1: %2 registros, soma da comissão %3\n")
                .arg(QString::fromUtf8(caption), table.value(0),
                     QLocale(QLocale::Portuguese, QLocale::Brazil).toString(table.value(1).toDouble(), 'f', 2));
        QVERIFY2(log.contains(line), qPrintable(line + log));
        QVERIFY2(result.out.contains(line), qPrintable(line + result.out));
    }
}

// Each row's name starts with the status it expects. 0 is a finished run, 1 a run that went to its
// end although some statements failed, 2 a refused option or setting, 3 no connection, 4 an empty
// level table, 5 a statement that ended the run and 7 another run holding the database. Status 6,
// for the CSV, has its rows in csvInPlace_data.
void TestGenerationCommand::exitStatus_data() {
    QTest::addColumn<QString>("setup"); // "" or a trigger: "delete" / "insert" / "no levels" / "another run"
    QTest::addColumn<QStringList>("settings");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("environmentPassword"); // null: QUARVEL_SENHA unset
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("error"); // a line of standard error; %INI% for ERP.INI, %PASSWORD% masked
    QTest::addColumn<bool>("logged");

    const QString none;
    // clang-format off
    QTest::newRow("0: every order walked") << "" << QStringList() << QStringList() << none << 0 << "" << true;
    QTest::newRow("0: --help") << "" << QStringList() << QStringList{"--help"} << none << 0 << "" << false;
    QTest::newRow("0: --version") << "" << QStringList() << QStringList{"--version"} << none << 0 << "" << false;
    // The trigger's message ends in the password the command logs in with, so the row checks two
    // things at once: a refused removal does not end the run, and the quoted password comes out as
    // asterisks.
    QTest::newRow("1: a removal fails through a trigger") << "delete" << QStringList() << QStringList() << none << 1
        << "Pedido 1001, membro 11 (PEDIDO): a remoção dos registros abertos falhou: remocao recusada ********" << true;
    // The account name in the expected text is the one exitStatus builds from "cd_" and the
    // database's name; the two must change together.
    QTest::newRow("1: a closed-record check fails, the user may not read empresa") << "check denied" << QStringList()
        << QStringList() << none << 1
        << "Pedido 1001, membro 11 (PEDIDO): a verificação de registro fechado falhou: SELECT command denied to user 'cd_%DB%'@'127.0.0.1' for column 'empresa' in table 'comissao_clie'" << true;
    // A folder with the log's name makes the log impossible to write. That costs a warning and
    // nothing else: the records are in the table, so the status stays 0.
    QTest::newRow("0: a log that cannot be written") << "log is a folder" << QStringList() << QStringList() << none << 0
        << "aviso: não foi possível gravar o registro da geração em %DIR%/QuarvelAutomatico.log" << false;
    QTest::newRow("2: unknown option") << "" << QStringList() << QStringList{"--senha", "x"} << none << 2
        << "quarvel-gerar: opção desconhecida: --senha (veja quarvel-gerar --help)" << false;
    // Positions count from 1: --check is the first argument and the stray one the second. The
    // stray word is also one of the secrets the test searches for afterwards, so a message that
    // echoed it would fail there.
    QTest::newRow("2: stray argument, not echoed") << "" << QStringList() << QStringList{"--check", "senhaerrada"} << none << 2
        << "quarvel-gerar: argumento inesperado na posição 2: as opções começam com -- (veja quarvel-gerar --help)" << false;
    QTest::newRow("2: option without its value") << "" << QStringList() << QStringList{"--host"} << none << 2
        << "quarvel-gerar: falta o valor da opção --host (veja quarvel-gerar --help)" << false;
    QTest::newRow("2: empty host") << "" << QStringList{"HOST="} << QStringList() << none << 2
        << "quarvel-gerar: HOST está vazio em %INI%: informe o servidor em ERP.INI ou com --host" << false;
    QTest::newRow("2: number key that is not a number") << "" << QStringList{"EMPRESA=um"} << QStringList() << none << 2
        << "quarvel-gerar: EMPRESA em %INI% não é um número: \"um\"" << false;
    // The points are read as thousands separators, which gives 2147483648, one more than the
    // largest INT. The message shows the number that was read, not the text from the file.
    QTest::newRow("2: company past INT, from ERP.INI") << "" << QStringList{"EMPRESA=2.147.483.648"} << QStringList()
        << none << 2 << "quarvel-gerar: o valor de EMPRESA está fora do intervalo de -2147483648 a 2147483647 que a coluna comissao_clie.empresa guarda: 2147483648" << false;
    // One below the smallest INT, -2147483648, so the lower end is checked as well as the upper
    // one.
    QTest::newRow("2: commission user below INT, from the option") << "" << QStringList()
        << QStringList{"--usuario-comissao", "-2147483649"} << none << 2
        << "quarvel-gerar: o valor de USUARIO_COMISSAO está fora do intervalo de -2147483648 a 2147483647 que a coluna comissao_clie.usuario guarda: -2147483649" << false;
    QTest::newRow("2: company past INT in --check too") << "" << QStringList{"EMPRESA=9999999999"} << QStringList{"--check"}
        << none << 2 << "quarvel-gerar: o valor de EMPRESA está fora do intervalo de -2147483648 a 2147483647 que a coluna comissao_clie.empresa guarda: 9999999999" << false;
    QTest::newRow("2: a company with a fraction") << "" << QStringList() << QStringList{"--empresa", "1,5"} << none << 2
        << "quarvel-gerar: o valor de EMPRESA não é um número inteiro: \"1,5\"" << false;
    QTest::newRow("2: a commission user with a decimal point") << "" << QStringList()
        << QStringList{"--usuario-comissao", "3.5"} << none << 2
        << "quarvel-gerar: o valor de USUARIO_COMISSAO não é um número inteiro: \"3.5\"" << false;
    // Cut to 16 bits, 99841 would turn into 34305, a port that could exist, so the number has to
    // be checked before it is narrowed.
    QTest::newRow("2: port past 65535") << "" << QStringList{"PORTA=99841"} << QStringList() << none << 2
        << "quarvel-gerar: a porta 99841 está fora do intervalo de 1 a 65535" << false;
    QTest::newRow("2: empty database") << "" << QStringList{"BANCO="} << QStringList() << none << 2
        << "quarvel-gerar: BANCO está vazio: informe o nome do banco" << false;
    QTest::newRow("2: empty database in --check too") << "" << QStringList{"BANCO="} << QStringList{"--check"} << none << 2
        << "quarvel-gerar: BANCO está vazio: informe o nome do banco" << false;
    QTest::newRow("2: port that is not a number") << "" << QStringList() << QStringList{"--porta", "33o6"} << none << 2
        << "quarvel-gerar: a porta não é um número inteiro: \"33o6\"" << false;
    // The form is right but February has no 31st day. Given as an option, such a date is refused;
    // the same kind of date in ERP.INI falls back on the server's month instead, as fallbackSaid
    // shows.
    QTest::newRow("2: base date that is not a date") << "" << QStringList() << QStringList{"--data-base", "31/02/2024"}
        << none << 2 << "quarvel-gerar: a data base não é uma data dd/mm/aaaa nem \"branco\": \"31/02/2024\"" << false;
    // This row brings its own --ini, so the test does not add the path of the file it wrote.
    QTest::newRow("2: unreadable ERP.INI") << "" << QStringList() << QStringList{"--ini", "/nao/existe/ERP.INI"} << none
        << 2 << "quarvel-gerar: não foi possível ler o arquivo de configuração /nao/existe/ERP.INI: %NOFILE%"
        << false;
    // SENHA is left empty in the file so that the password can only come from the environment. The
    // expected error is empty because the words for a refused login vary; the test checks the
    // start of the message for status 3.
    QTest::newRow("3: wrong password from QUARVEL_SENHA") << "" << QStringList{"SENHA="} << QStringList()
        << "senhaerrada" << 3 << "" << true;
    QTest::newRow("3: nothing listens on the port") << "" << QStringList() << QStringList{"--porta", "%CLOSEDPORT%"}
        << none << 3 << "" << true;
    QTest::newRow("4: empty level table") << "no levels" << QStringList() << QStringList() << none << 4
        << "Atenção! É necessário definir os níveis de comissão para poder continuar!" << true;
    QTest::newRow("5: an insert fails through a trigger") << "insert" << QStringList() << QStringList() << none << 5
        << "A geração parou: Pedido 1001, membro 11 (PEDIDO): a gravação do registro falhou: insercao recusada ********" << true;
    // The claim is a named lock that belongs to a session, and its name is built from the
    // database's name and cut to 64 characters, the longest MySQL accepts. exitStatus must build
    // exactly the name the command asks for, or the two would not meet. The refused run still
    // leaves a log entry.
    QTest::newRow("7: another run holds the database") << "another run" << QStringList() << QStringList() << none << 7
        << "Outra geração de comissões está gravando neste banco, no computador 127.0.0.1. Esta geração não gravou nada: tente de novo quando aquela terminar." << true;
    // clang-format on
}

// Prepares the cause named by `setup`, runs the command once and compares status, message and log.
// Whatever the row, it ends by searching everything the command wrote for the passwords in use.
void TestGenerationCommand::exitStatus() {
    QFETCH(QString, setup);
    QFETCH(QStringList, settings);
    QFETCH(QStringList, options);
    QFETCH(QString, environmentPassword);
    QFETCH(int, status);
    QFETCH(QString, error);
    QFETCH(bool, logged);

    ErpTestDatabase db;
    if (!db.isReady() || !db.run(demoData()))
        QFAIL(qPrintable(db.error()));
    // Read before anything is armed, because the trigger's message has to quote the very password
    // the command will use. For "check denied" it is replaced by the restricted user's, so the
    // search at the end looks for the right one.
    QString password = db.connection().password;
    const QString checkUser = QStringLiteral("cd_") + db.connection().database;
    bool ready = armFailingWrite(db, setup, password);
    if (setup == QLatin1String("check denied")) {
        password = QStringLiteral("semcoluna");
        ready = createUserWithoutEmpresa(db, checkUser, password);
        settings << QStringLiteral("USUARIO=") + checkUser << QStringLiteral("SENHA=") + password;
    } else if (setup == QLatin1String("another run")) {
        // The test's own session holds the run's claim until the test ends.
        ready = db.run(QStringLiteral("select get_lock(left(concat('quarvel_automatico:', database()), 64), 0);"));
    } else if (setup == QLatin1String("no levels")) {
        ready = db.run(QStringLiteral("delete from nivel_comissao;"));
    }
    QVERIFY2(ready, qPrintable(db.error()));
    // The listener is given a free port, and it closes when this block ends. The command then
    // tries a port that was free a moment ago, and the connection is refused at once.
    if (options.contains(QStringLiteral("%CLOSEDPORT%"))) {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        options.replaceInStrings(QStringLiteral("%CLOSEDPORT%"), QString::number(server.serverPort()));
    }

    QTemporaryDir dir;
    const QString ini = writeSettings(dir.path(), db.connection(), settings);
    if (setup == QLatin1String("log is a folder"))
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("QuarvelAutomatico.log")));
    // The path goes after the row's own options. For the row with a bare --host the command line
    // is "--host --ini <path>", and the expected message says that the value of --host is missing:
    // the next option must not be taken as the host's name.
    if (!options.contains(QStringLiteral("--ini")))
        options << QStringLiteral("--ini") << ini;
    const CommandResult result = runGerar(options, environmentPassword);
    // Done before the first comparison, since a failed one returns from the test and would leave
    // the account on the server.
    dropUser(db, checkUser);
    QCOMPARE(result.status, status);
    if (options.contains(QStringLiteral("--help")))
        QVERIFY2(result.out.startsWith(QStringLiteral("Uso: quarvel-gerar [opções]\n")), qPrintable(result.out));
    if (options.contains(QStringLiteral("--version")))
        QCOMPARE(result.out, QStringLiteral("quarvel-gerar 1.0\n"));
    if (!error.isEmpty()) {
        // The system's own words for a missing file ("No such file or directory" on Linux).
        QFile missing(QStringLiteral("/nao/existe/ERP.INI"));
        missing.open(QIODevice::ReadOnly);
        error.replace(QStringLiteral("%NOFILE%"), missing.errorString());
        error.replace(QStringLiteral("%INI%"), ini)
            .replace(QStringLiteral("%DIR%"), dir.path())
            .replace(QStringLiteral("%DB%"), db.connection().database);
        QVERIFY2(result.err.split(u'\n').contains(error), qPrintable(result.err));
    }
    const QString log = readRunLog(dir.path());
    // A command refused for its options or settings leaves no log entry, while one that got as far
    // as trying to connect does, even when the connection failed.
    QCOMPARE(!log.isEmpty(), logged);
    // What follows the colon comes from the client library or the server and differs between
    // installations, so only the program's own beginning is compared.
    if (status == 3) {
        QVERIFY2(result.err.startsWith(QStringLiteral("Sem conexão com o servidor: ")), qPrintable(result.err));
        QVERIFY(log.contains(QStringLiteral("Resultado: sem conexão com o servidor: ")));
    }
    for (const QString& secret : {password, QStringLiteral("senhaerrada")}) {
        QVERIFY(!result.out.contains(secret));
        QVERIFY(!result.err.contains(secret));
        QVERIFY(!log.contains(secret));
    }
}

// The same note appears under two labels: "Atenção" with a capital in a run's report, "atenção" in
// lower case as a line of --check. Only the run repeats it in the log.
void TestGenerationCommand::fallbackSaid_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("line"); // of standard output
    QTest::addColumn<bool>("logged");

    const QString note = QStringLiteral("DATABASE em ERP.INI não é uma data (31/02/2027): período = mês corrente do "
                                        "servidor");
    QTest::newRow("a run: report and log") << QStringList() << QStringLiteral("Atenção: ") + note << true;
    QTest::newRow("--check") << QStringList{"--check"} << QStringLiteral("atenção: ") + note << false;
}

// A base date in ERP.INI that is no date still means the server's current month, as in the
// window; the run says so where an unattended run's operator reads it.
void TestGenerationCommand::fallbackSaid() {
    QFETCH(QStringList, options);
    QFETCH(QString, line);
    QFETCH(bool, logged);

    ErpTestDatabase db;
    if (!db.isReady() || !db.run(demoData()))
        QFAIL(qPrintable(db.error()));
    QTemporaryDir dir;
    const QString ini = writeSettings(dir.path(), db.connection(), {QStringLiteral("DATABASE=31/02/2027")});
    QCOMPARE(QFileInfo(ini).fileName(), QStringLiteral("ERP.INI"));
    const CommandResult result = runGerar(QStringList{"--ini", ini} + options);
    QVERIFY2(result.out.split(u'\n').contains(line), qPrintable(result.out));
    const QString log = readRunLog(dir.path());
    // Compared with `logged` and not just required: after --check the log text is empty, so the
    // line must be absent there.
    QCOMPARE(log.split(u'\n').contains(line), logged);
    if (logged) {
        QCOMPARE(result.status, 0);
        QVERIFY2(log.contains(QStringLiteral("Período: mês corrente do servidor\n")), qPrintable(log));
    }
}

void TestGenerationCommand::settingsFileAsNotepadSavesIt_data() {
    QTest::addColumn<QString>("encoding");
    QTest::newRow("UTF-8 with a mark") << "utf8bom";
    QTest::newRow("UTF-8 with an accented comment") << "utf8";
    QTest::newRow("UTF-16LE with a mark") << "utf16le";
}

// ERP.INI saved again by Notepad still connects and runs: the section is found past the mark.
void TestGenerationCommand::settingsFileAsNotepadSavesIt() {
    QFETCH(QString, encoding);

    ErpTestDatabase db;
    if (!db.isReady() || !db.run(demoData()))
        QFAIL(qPrintable(db.error()));
    QTemporaryDir dir;
    const QString ini = writeSettings(dir.path(), db.connection());
    QFile file(ini);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Latin-1 turns every byte into one character, so reading the file this way cannot fail. The
    // added comment has accented letters, which take two bytes each in UTF-8; without them the row
    // "utf8" would save the same bytes as a plain ASCII file.
    const QString text = QString::fromLatin1(file.readAll()) + QStringLiteral("; configuração revisada\r\n");
    file.close();
    // The marks are put in by hand: EF BB BF for UTF-8 and FF FE for UTF-16 in little-endian
    // order. toUtf8() adds none, nor does QStringEncoder unless it is told to.
    QByteArray saved;
    if (encoding == QLatin1String("utf8bom"))
        saved = QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    else if (encoding == QLatin1String("utf8"))
        saved = text.toUtf8();
    else
        saved = QByteArray("\xFF\xFE") + QByteArray(QStringEncoder(QStringConverter::Utf16LE).encode(text));
    // Truncating matters because the new content replaces the old file whole; leftover bytes in
    // another encoding would garble the end.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(saved), saved.size());
    file.close();

    const CommandResult result = runGerar({"--ini", ini});
    QVERIFY2(result.status == 0, qPrintable(result.err));
    QVERIFY(db.commissions().size() > 10);
}

// Status 3 with a hint means the login was refused and capitals were given; status 3 without one
// means it was refused for another reason. The hint must not appear for every wrong password, nor
// when the login works.
void TestGenerationCommand::passwordWithCapitals_data() {
    QTest::addColumn<QString>("filePassword");        // SENHA in ERP.INI
    QTest::addColumn<QString>("environmentPassword"); // null: QUARVEL_SENHA unset
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("hint");

    // clang-format off
    QTest::newRow("capitals in SENHA: refused, said why") << "Senha1" << QString() << QStringList() << 3 << true;
    QTest::newRow("capitals in QUARVEL_SENHA: refused, said why") << "" << "Senha1" << QStringList() << 3 << true;
    QTest::newRow("capitals, --check says it too") << "Senha1" << QString() << QStringList{"--check"} << 3 << true;
    QTest::newRow("a wrong password in lower case: no hint") << "errada1" << QString() << QStringList() << 3 << false;
    QTest::newRow("a wrong password in lower case, --check: no hint") << "errada1" << QString() << QStringList{"--check"} << 3 << false;
    // Lower case turns this password into the account's own, so the login succeeds and there is
    // nothing to warn about.
    QTest::newRow("capitals, but the user's password is in lower case: runs") << "SENHA1" << QString() << QStringList() << 0 << false;
    // clang-format on
}

// The password is used in lower case, as the window's box holds it: a user whose password has
// capitals can never log in, and a refused login with capitals given says so and what to do.
void TestGenerationCommand::passwordWithCapitals() {
    QFETCH(QString, filePassword);
    QFETCH(QString, environmentPassword);
    QFETCH(QStringList, options);
    QFETCH(int, status);
    QFETCH(bool, hint);

    ErpTestDatabase db;
    if (!db.isReady() || !db.run(demoData()))
        QFAIL(qPrintable(db.error()));
    const QString user = QStringLiteral("cap_") + db.connection().database;
    // The expected status decides the account's password: all lower case where the run is to
    // succeed, with a capital where no lower-case form of the given password can match.
    const QString userPassword = status == 0 ? QStringLiteral("senha1") : QStringLiteral("Senha1");
    QStringList grants;
    grants << QStringLiteral("all on %DB%.*");
    QVERIFY2(createUser(db, user, userPassword, grants), qPrintable(db.error()));
    QTemporaryDir dir;
    const QString ini = writeSettings(dir.path(), db.connection(),
                                      {QStringLiteral("USUARIO=") + user, QStringLiteral("SENHA=") + filePassword});
    const CommandResult result = runGerar(QStringList{"--ini", ini} + options, environmentPassword);
    dropUser(db, user);
    QCOMPARE(result.status, status);
    const QString words = QStringLiteral("A senha informada tem letras maiúsculas, mas o programa usa a senha em "
                                         "minúsculas, como a caixa de senha da janela: dê a este usuário do banco uma "
                                         "senha em minúsculas");
    // The two modes speak in different places: --check prints a line labelled "corrigir: " on
    // standard output, while a run writes to standard error and to the log.
    if (options.contains(QStringLiteral("--check"))) {
        // --check prints its lines to standard output and keeps no log.
        QCOMPARE(result.out.split(u'\n').contains(QStringLiteral("corrigir: ") + words), hint);
        return;
    }
    QCOMPARE(result.err.contains(words), hint);
    QCOMPARE(readRunLog(dir.path()).contains(words), hint);
}

// The report's figures are the table's: each level's records and sum as comissao_clie holds
// them, the largest member with its name, and order counts that add up.
void TestGenerationCommand::summaryByLevelAndName() {
    // Everything is computed again in SQL and looked for as whole lines, so a figure that is right
    // but under the wrong level or member fails too. The queries have no lower limit on codigo, so
    // the test counts on its single run being what filled the table.
    ErpTestDatabase db;
    if (!db.isReady() || !db.run(demoData()))
        QFAIL(qPrintable(db.error()));
    QTemporaryDir dir;
    const QString ini = writeSettings(dir.path(), db.connection());
    const CommandResult result = runGerar({"--ini", ini});
    QCOMPARE(result.status, 0);
    const QStringList lines = result.out.split(u'\n');
    const QString log = readRunLog(dir.path());
    const QLocale brazil(QLocale::Portuguese, QLocale::Brazil);

    // Bonus records carry level 0 and have their own line in the report, so `nivel > 0` keeps them
    // out of the level sums.
    const QStringList levels = db.rows(QStringLiteral(
        "select nivel, count(*), sum(comissao) from comissao_clie where nivel > 0 group by nivel order by nivel"));
    // With a single level, a report that ignored the grouping would still pass.
    QVERIFY(levels.size() >= 2);
    for (const QString& level : levels) {
        const QStringList row = level.split(u'|');
        const QString line = QStringLiteral("Nível %1: %2 registros, soma da comissão %3")
                                 .arg(row.value(0), row.value(1), brazil.toString(row.value(2).toDouble(), 'f', 2));
        QVERIFY2(lines.contains(line), qPrintable(line + u'\n' + result.out));
        QVERIFY2(log.split(u'\n').contains(line), qPrintable(line));
    }
    QVERIFY(levels.first().startsWith(QStringLiteral("1|")));

    // The numbers after `order by` are positions in the select list: highest sum first, then the
    // lowest member code. The second key settles a tie, so the query names one certain member as
    // the first.
    const QStringList top =
        db.rows(QStringLiteral("select r.cliente, c.razao, sum(r.comissao) from comissao_clie r join cliente c on "
                               "c.codigo = r.cliente group by r.cliente, c.razao order by 3 desc, 1 limit 1"))
            .value(0)
            .split(u'|');
    // The largest total is expected on the line right after this heading, so its place in the list
    // is checked as well as its text.
    const qsizetype header = lines.indexOf(QStringLiteral("Maiores totais por membro (cliente: soma da comissão):"));
    QVERIFY2(header >= 0, qPrintable(result.out));
    QCOMPARE(lines.value(header + 1),
             QStringLiteral("  %1 %2: %3")
                 .arg(top.value(0), top.value(1).trimmed(), brazil.toString(top.value(2).toDouble(), 'f', 2)));

    // The pattern is anchored at both ends, so filter() keeps complete lines only. Its three
    // numbers are the orders selected, paid and not paid.
    const QRegularExpression orders(
        QStringLiteral("^Pedidos: (\\d+) selecionados, (\\d+) com valor líquido positivo "
                       "\\(pagos\\) e (\\d+) sem valor líquido positivo \\(nada a pagar\\)$"));
    const QStringList matching = lines.filter(orders);
    QCOMPARE(matching.size(), 1);
    const QRegularExpressionMatch counts = orders.match(matching.first());
    QVERIFY(counts.captured(1).toInt() > 0);
    // Every selected order must fall in exactly one of the two groups: 12 selected with 9 paid
    // leaves 3 with nothing to pay.
    QCOMPARE(counts.captured(2).toInt() + counts.captured(3).toInt(), counts.captured(1).toInt());
}

// --data-base mes-anterior walks from the first day of the server's previous month, as that date
// given itself would: an order closed on that day is paid, one closed the day before is not.
void TestGenerationCommand::previousMonth() {
    ErpTestDatabase db;
    if (!db.isReady() || !db.run(demoData()))
        QFAIL(qPrintable(db.error()));
    // Going back two months, taking that month's last day and adding a day gives the first day of
    // the previous month. On 15/03/2024: 15/01/2024, then 31/01/2024, then 01/02/2024. Order 901
    // gets that day and order 801 the day before, so the two stand on either side of the limit.
    QVERIFY2(db.run(QStringLiteral(
                 "update pedido set data_encerrado = last_day(current_date - interval 2 month) + interval 1 day "
                 "where codigo = 901;\n"
                 "update pedido set data_encerrado = last_day(current_date - interval 2 month) where codigo = 801;")),
             qPrintable(db.error()));
    // The server is asked for the date again instead of this computer's clock, because the period
    // is counted by the server's date and the two can differ around midnight.
    const QDate first = QDate::fromString(
        db.rows(QStringLiteral("select last_day(current_date - interval 2 month) + interval 1 day")).value(0),
        Qt::ISODate);
    QVERIFY(first.isValid());
    QCOMPARE(first.day(), 1);

    QTemporaryDir dir;
    const QString ini = writeSettings(dir.path(), db.connection());
    const CommandResult result = runGerar({"--ini", ini, "--data-base", "mes-anterior"});
    QCOMPARE(result.status, 0);
    const QString period = QStringLiteral("Período: desde ") + first.toString(QStringLiteral("dd/MM/yyyy"));
    QVERIFY2(result.out.split(u'\n').contains(period), qPrintable(result.out));
    QVERIFY2(readRunLog(dir.path()).split(u'\n').contains(period), qPrintable(readRunLog(dir.path())));
    // Order 1001 is paid in a run over the server's current month as well, so finding it here
    // shows that the period only has a start: it does not stop at the end of the previous month.
    const QStringList orders = db.rows(QStringLiteral("select distinct movimento from comissao_clie order by 1"));
    QVERIFY2(orders.contains(QStringLiteral("901")), qPrintable(orders.join(u',')));
    QVERIFY2(!orders.contains(QStringLiteral("801")), qPrintable(orders.join(u',')));
    QVERIFY2(orders.contains(QStringLiteral("1001")), qPrintable(orders.join(u',')));
    const QStringList written = db.commissions();

    // The same date given itself: the same records, replaced rather than added.
    const CommandResult dated = runGerar({"--ini", ini, "--data-base", first.toString(QStringLiteral("dd/MM/yyyy"))});
    QCOMPARE(dated.status, 0);
    // The second run finds the first one's open records and replaces them. Had it added its own
    // beside them, the list would be longer.
    QCOMPARE(db.commissions(), written);

    // Their reports name a date the settings do not hold.
    const CommandResult explained = runGerar({"--ini", ini, "--data-base", "mes-anterior", "--explicar", "901"});
    QCOMPARE(explained.status, 2);
    QCOMPARE(explained.err, QStringLiteral("quarvel-gerar: --data-base mes-anterior vale para a geração e a prévia, "
                                           "não para --explicar nem --conferir: dê a data\n"));
}

// A refused row has an error and no code; a row that runs has the code pair expected on every
// record. The values used are the two ends of INT and the numbers one step beyond them.
void TestGenerationCommand::codeOutsideIntWritesNothing_data() {
    QTest::addColumn<QStringList>("settings");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("error"); // standard error; empty for a run that writes
    QTest::addColumn<QString>("code");  // empresa|usuario of every record written

    // The three places take the setting's name, the column's name and the value as read. The text
    // ends in a line break because it is compared with the whole of standard error.
    const QString above = QStringLiteral("quarvel-gerar: o valor de %1 está fora do intervalo de -2147483648 a "
                                         "2147483647 que a coluna comissao_clie.%2 guarda: %3\n");
    // clang-format off
    QTest::newRow("company 2147483648 from ERP.INI") << QStringList{"EMPRESA=2147483648"} << QStringList() << 2
        << above.arg("EMPRESA", "empresa", "2147483648") << "";
    QTest::newRow("company 2147483648 from the option") << QStringList() << QStringList{"--empresa", "2147483648"} << 2
        << above.arg("EMPRESA", "empresa", "2147483648") << "";
    QTest::newRow("user -2147483649 from ERP.INI") << QStringList{"USUARIO_COMISSAO=-2147483649"} << QStringList() << 2
        << above.arg("USUARIO_COMISSAO", "usuario", "-2147483649") << "";
    // The option overrides the file before the range is checked, so a bad value in ERP.INI does no
    // harm when it is not the one used. The user is not set and stays 37.
    QTest::newRow("the option's good company over the file's bad one") << QStringList{"EMPRESA=2147483648"}
        << QStringList{"--empresa", "2147483647"} << 0 << "" << "2147483647|37";
    QTest::newRow("both ends just inside") << QStringList{"EMPRESA=2147483647", "USUARIO_COMISSAO=-2147483648"}
        << QStringList() << 0 << "" << "2147483647|-2147483648";
    // clang-format on
}

// On a server without strict mode a code beyond INT would be stored clipped, and every later
// run would add its records again: such a code is refused before anything connects, and a code
// just inside is written as it is, and replaced (never added again) by the next run.
void TestGenerationCommand::codeOutsideIntWritesNothing() {
    QFETCH(QStringList, settings);
    QFETCH(QStringList, options);
    QFETCH(int, status);
    QFETCH(QString, error);
    QFETCH(QString, code);

    // This test needs a server without strict mode. A strict one refuses a number out of range
    // with an error, so the silent clipping could not be shown.
    ErpTestDatabase db(laxFixtureServer());
    if (!db.isReady() || !db.run(demoData()))
        QFAIL(qPrintable(db.error()));
    // The fault this guards against: the server clips without a word.
    QVERIFY2(db.run(QStringLiteral("insert into comissao_clie (empresa, movimento) values (2147483648, -1);")),
             qPrintable(db.error()));
    // The probe went in as 2147483648 and is read back as 2147483647. Without this proof the test
    // could pass on a server that never clips, and show nothing.
    QCOMPARE(db.rows(QStringLiteral("select empresa from comissao_clie where movimento = -1")),
             QStringList{QStringLiteral("2147483647")});
    // The probe record has to go: the checks below read the whole table and expect nothing but the
    // run's own records.
    QVERIFY2(db.run(QStringLiteral("delete from comissao_clie;")), qPrintable(db.error()));

    QTemporaryDir dir;
    const QString ini = writeSettings(dir.path(), db.connection(), settings);
    const QStringList arguments = QStringList{"--ini", ini} + options;
    const CommandResult first = runGerar(arguments);
    QCOMPARE(first.err, error);
    QCOMPARE(first.status, status);
    const QStringList written = db.commissions();
    // A refused code leaves no trace: no record, and not even a log file, since the command stops
    // before it starts a run.
    if (status != 0) {
        QCOMPARE(written, QStringList());
        QVERIFY(!QFile::exists(runLogPath(dir.path())));
        return;
    }
    QVERIFY(written.size() > 10);
    // Company and user are joined into one text so that a single distinct value proves both for
    // all records at once.
    const QStringList codes =
        db.rows(QStringLiteral("select distinct concat(empresa, '|', usuario) from comissao_clie"));
    QCOMPARE(codes, QStringList{code});
    // The next run finds its open records by the same code and replaces them.
    const CommandResult second = runGerar(arguments);
    QCOMPARE(second.status, 0);
    // If the records had been stored under another code than the one searched for, the second run
    // would not find them, and each would be there twice.
    QCOMPARE(db.commissions(), written);
}

// The listed lines must be among those printed; other lines may stand beside them. A run in
// progress is only information for --check and keeps status 0, while a real run started at that
// moment ends with 7.
void TestGenerationCommand::checkOptionLinesAndStatus_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("userWithoutDelete");
    QTest::addColumn<bool>("closedPort");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("lines"); // lines of standard output; %DB%, %USER%

    // clang-format off
    QTest::newRow("ready for a run") << "" << false << false << 0 << QStringList{
        "info: Nenhuma geração de comissões está gravando neste banco agora.",
        "ok: tabela items_pedido com as colunas usadas",
        "ok: privilégio SELECT, INSERT, DELETE em comissao_clie",
        "ok: a tabela nivel_comissao tem 5 níveis",
        "ok: índice PRIMARY da tabela cliente para a busca do patrocinador",
        "ok: índice idx_pedido_cliente da tabela pedido para a soma das compras do membro no período"};
    // The second line shows that --check does not stop at the first problem: it goes on with the
    // other tables and reports them too.
    QTest::newRow("without juroscheque") << "alter table items_pedido drop column juroscheque;" << false << false << 2
        << QStringList{"corrigir: faltam colunas na tabela items_pedido: juroscheque",
                       "ok: tabela pedido com as colunas usadas"};
    // The message carries the statement that would repair it. %DB% and %USER% are filled in by the
    // test, while <host> is printed as it stands.
    QTest::newRow("user without DELETE") << "" << true << false << 2 << QStringList{
        "ok: privilégio SELECT em pedido",
        "corrigir: falta o privilégio DELETE em comissao_clie: GRANT DELETE ON %DB%.comissao_clie TO '%USER%'@'<host>'"};
    // The two findings have different weight: an empty level table is labelled "corrigir", a
    // missing index only "atenção", because it makes the run slow, not wrong.
    QTest::newRow("empty level table, no sponsor index") << "delete from nivel_comissao;\nalter table pedido drop index idx_pedido_cliente;"
        << false << false << 2 << QStringList{
        "corrigir: a tabela nivel_comissao está vazia: cadastre os níveis de comissão antes da geração",
        "atenção: falta um índice na tabela pedido para a soma das compras do membro no período (lenta num ERP "
        "grande): CREATE INDEX idx_quarvel_pedido ON pedido (cliente, status, data_encerrado)"};
    // The test's own session holds the run's claim, as a run on another computer would.
    QTest::newRow("a run is writing now") << "select get_lock(left(concat('quarvel_automatico:', database()), 64), 0);"
        << false << false << 0 << QStringList{
        "info: Uma geração de comissões está gravando neste banco agora, no computador 127.0.0.1."};
    QTest::newRow("no connection") << "" << false << true << 3 << QStringList();
    // clang-format on
}

// Writes an ERP.INI for the connection the row calls for, runs --check and compares the printed
// lines. It then makes sure that the table is as before and that no log file appeared.
void TestGenerationCommand::checkOptionLinesAndStatus() {
    QFETCH(QString, script);
    QFETCH(bool, userWithoutDelete);
    QFETCH(bool, closedPort);
    QFETCH(int, status);
    QFETCH(QStringList, lines);

    ErpTestDatabase db;
    if (!db.isReady() || !db.run(demoData()) || !db.run(script))
        QFAIL(qPrintable(db.error()));
    // A copy, so the changes to user, password and port reach the command's settings only. The
    // test itself keeps its own connection for comparing the table.
    ConnectionSettings connection = db.connection();
    const QString user = QStringLiteral("nd_") + connection.database;
    if (userWithoutDelete) {
        // SELECT on the whole database and INSERT on the one table: DELETE is missing.
        QVERIFY2(createUser(db, user, QStringLiteral("semdelete"),
                            {QStringLiteral("select on %DB%.*"), QStringLiteral("insert on %DB%.comissao_clie")}),
                 qPrintable(db.error()));
        connection.user = user;
        connection.password = QStringLiteral("semdelete");
    }
    if (closedPort) {
        // A port that was free a moment ago: nothing listens on it once the server closes.
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        connection.port = server.serverPort();
    }
    const QStringList before = db.commissions();

    QTemporaryDir dir;
    const QString ini = writeSettings(dir.path(), connection, {});
    const CommandResult result = runGerar({"--ini", ini, "--check"});
    dropUser(db, user);

    // Standard error stays empty even when there is no connection: --check reports its findings on
    // standard output and signals the trouble through the status.
    QCOMPARE(result.err, QString());
    QCOMPARE(result.status, status);
    const QStringList printed = result.out.split(u'\n');
    for (QString line : lines) {
        line.replace(QStringLiteral("%DB%"), connection.database).replace(QStringLiteral("%USER%"), user);
        QVERIFY2(printed.contains(line), qPrintable(line + QStringLiteral("\n--- printed:\n") + result.out));
    }
    // The rest of the line names the server and gives the client library's reason, so only its
    // start is fixed. In all other rows the connection worked and the complete line is known.
    if (closedPort)
        QVERIFY2(result.out.startsWith(QStringLiteral("corrigir: sem conexão com ")), qPrintable(result.out));
    else
        QVERIFY(printed.contains(QStringLiteral("ok: conexão com %1, porta %2, banco %3, usuário %4")
                                     .arg(connection.host)
                                     .arg(connection.port)
                                     .arg(connection.database, connection.user)));
    QVERIFY(!result.out.contains(connection.password));
    // Nothing changed and nothing was logged: the check is not a run.
    QCOMPARE(db.commissions(), before);
    QVERIFY(!QFile::exists(runLogPath(dir.path())));
}

// `setup` is SQL to run on the database, except for the words "check denied", which call for the
// restricted user. The status is expected of the preview and of the run alike.
void TestGenerationCommand::previewThenRun_data() {
    QTest::addColumn<QString>("setup");
    QTest::addColumn<int>("status");

    // clang-format off
    QTest::newRow("the server's month") << "" << 0;
    // The fourth record belongs to member 99, whom order 1001 does not pay, so neither the preview
    // nor the run has a reason to touch it although it is open.
    QTest::newRow("open record replaced, closed one kept, another left in place")
        << "insert into comissao_clie (empresa, usuario, movimento, tipo, cliente, valor, comissao, percentual, status, previsao, nivel) values "
           "(1, 2, 1001, 'PEDIDO', 11, 1, 99, 1, 'A', 'S', 1), (1, 2, 1001, 'PEDIDO', 7, 1, 98, 1, 'F', 'S', 2), "
           "(1, 2, 1001, 'BONIFICACAO', 7, 1, 97, 1, 'A', 'S', 0), (1, 2, 1001, 'PEDIDO', 99, 1, 96, 1, 'A', 'S', 1);" << 0;
    QTest::newRow("member reached twice through a loop") << "update cliente set cliente = 16 where codigo = 1;" << 0;
    QTest::newRow("closed-record checks fail: no level line") << "check denied" << 1;
    QTest::newRow("empty level table: no line") << "delete from nivel_comissao;" << 4;
    // The failure has to come from reading: a trigger on comissao_clie would never fire in a
    // preview, which writes nothing there. So the graduation table is replaced by a view that
    // calls a function, and the function raises an error for code 4 only. Preview and run both
    // stop on reaching that graduation, after other records have been handled.
    QTest::newRow("a statement fails: what came before, and where it stopped")
        << "rename table graduacao_marketing to graduacao_guardada;\n"
           "create function percentual_de(codigo int, percentual double) returns double deterministic begin "
           "if codigo = 4 then signal sqlstate '45000' set message_text = 'graduacao bloqueada'; end if; "
           "return percentual; end;\n"
           "create view graduacao_marketing as select codigo, descricao, percentual_de(codigo, percentual) as "
           "percentual from graduacao_guardada;" << 5;
    // clang-format on
}

// A preview changes nothing in comissao_clie; the run right after it on the same data writes
// the very CSV the preview wrote, line for line, and those are the run's new rows.
void TestGenerationCommand::previewThenRun() {
    QFETCH(QString, setup);
    QFETCH(int, status);

    ErpTestDatabase db;
    if (!db.isReady() || !db.run(demoData()))
        QFAIL(qPrintable(db.error()));
    QStringList settings;
    const QString checkUser = QStringLiteral("pv_") + db.connection().database;
    if (setup == QLatin1String("check denied")) {
        QVERIFY2(createUserWithoutEmpresa(db, checkUser, QStringLiteral("semcoluna")), qPrintable(db.error()));
        settings << QStringLiteral("USUARIO=") + checkUser << QStringLiteral("SENHA=semcoluna");
    } else {
        QVERIFY2(db.run(setup), qPrintable(db.error()));
    }

    QTemporaryDir dir;
    const QString ini = writeSettings(dir.path(), db.connection(), settings);
    // The extended checksum reads every row, so it also shows a changed or removed record, which
    // the highest code alone would not reveal.
    const QString checksum = QStringLiteral("checksum table comissao_clie extended");
    const QStringList before = db.rows(checksum);
    const qint64 since = maxCode(db);

    const QString previewCsv = dir.filePath(QStringLiteral("previa.csv"));
    const CommandResult preview = runGerar({"--ini", ini, "--preview", "--csv", previewCsv});
    // Compared before the run starts, while the preview is the only thing that could have changed
    // the table. Later the run's own records would hide it.
    QCOMPARE(db.rows(checksum), before);
    QCOMPARE(maxCode(db), since);
    QCOMPARE(preview.status, status);
    QVERIFY2(preview.out.section(u'\n', 0, 0).contains(QStringLiteral("preview")), qPrintable(preview.out));
    QVERIFY(readRunLog(dir.path()).contains(QStringLiteral("=== Prévia (preview) da geração de comissões")));

    const QString runCsv = dir.filePath(QStringLiteral("geracao.csv"));
    const CommandResult run = runGerar({"--ini", ini, "--csv", runCsv});
    dropUser(db, checkUser);
    QCOMPARE(run.status, status);
    QCOMPARE(preview.err, run.err);

    // With no levels there are no orders to walk, so neither CSV is put in place, and there is
    // nothing left to compare.
    if (status == 4) {
        // A run that paid no order leaves the previous CSV, here none, in place.
        QVERIFY(!QFile::exists(previewCsv));
        QVERIFY(!QFile::exists(runCsv));
        return;
    }
    QFile previewFile(previewCsv);
    QFile runFile(runCsv);
    QVERIFY(previewFile.open(QIODevice::ReadOnly) && runFile.open(QIODevice::ReadOnly));
    const QList<QByteArray> previewLines = previewFile.readAll().split('\n');
    // The files are compared byte for byte, line breaks and record order included, which csvRows
    // would not show because it sorts.
    QCOMPARE(previewLines, runFile.readAll().split('\n'));

    QString header;
    QStringList rows = csvRows(previewCsv, header);
    // The file ends in a line break, so the last piece after splitting is empty and the note is
    // the one before it, at size - 2.
    if (status == 5) {
        QVERIFY2(previewLines.value(previewLines.size() - 2).startsWith("\"A geração parou aqui: "),
                 previewLines.value(previewLines.size() - 2).constData());
        // The note is not a record and has no counterpart in the table, so it is taken out before
        // the rows are compared.
        rows.removeIf([](const QString& row) { return row.startsWith(u'"'); });
    }
    // The preview's own file is compared with the rows the later run added. This works because the
    // preview left the table alone, so the mark taken before both still fits.
    QCOMPARE(rows, newRows(db, since));
    if (status == 4)
        QVERIFY(rows.isEmpty());
    else
        QVERIFY(!rows.isEmpty());
}

// The CSV takes the target's place only at the end of a run that walked the orders, all of
// them or up to the statement that ended it (its last line then says so); a run that paid no
// order leaves the previous file, and a CSV that cannot be created stops the command before
// the run with a status of its own.
void TestGenerationCommand::csvInPlace_data() {
    // `placed` tells whether the run's CSV must have replaced the earlier file. The errors are
    // only the beginning of a line, since some go on with the system's or the server's own words.
    QTest::addColumn<QString>("setup");  // "", "insert" (fails from order 1004 on), "no levels", "closed port"
    QTest::addColumn<QString>("target"); // under the test's folder; "pasta" is made a folder
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("placed");
    QTest::addColumn<QString>("error"); // the start of a line of standard error; %PATH% the target

    // clang-format off
    QTest::newRow("every order walked: replaced") << "" << "comissoes.csv" << 0 << true << "";
    QTest::newRow("a statement ended the run: its records and note replace it")
        << "insert" << "comissoes.csv" << 5 << true << "A geração parou: Pedido 1004, membro 19 (PEDIDO): a gravação do registro falhou: insercao recusada";
    QTest::newRow("no connection: the previous file stays") << "closed port" << "comissoes.csv" << 3 << false
        << "Sem conexão com o servidor: ";
    QTest::newRow("empty level table: the previous file stays") << "no levels" << "comissoes.csv" << 4 << false
        << "Atenção! É necessário definir os níveis de comissão para poder continuar!";
    // The folder in the path does not exist, and the command must not create it. No run begins, so
    // nothing is written or logged.
    QTest::newRow("6: folder that does not exist, nothing run") << "" << "nao/existe.csv" << 6 << false
        << "quarvel-gerar: não foi possível criar o arquivo CSV %PATH%: ";
    QTest::newRow("6: target is a folder, nothing run") << "" << "pasta" << 6 << false
        << "quarvel-gerar: não foi possível criar o arquivo CSV %PATH%: ";
    // clang-format on
}

// Sets up the target and the cause of failure, runs the command with --csv, and then follows one
// of three ways: refused before the run (6), the earlier file kept, or the new file in place with
// the run's records.
void TestGenerationCommand::csvInPlace() {
    QFETCH(QString, setup);
    QFETCH(QString, target);
    QFETCH(int, status);
    QFETCH(bool, placed);
    QFETCH(QString, error);

    ErpTestDatabase db;
    if (!db.isReady() || !db.run(demoData()))
        QFAIL(qPrintable(db.error()));
    // Only orders from 1004 on are refused, so the records of earlier orders are written and the
    // CSV has something to show before its closing note.
    if (setup == QLatin1String("insert"))
        QVERIFY2(db.failOnCommission(QStringLiteral("INSERT"), QStringLiteral("NEW.movimento >= 1004"),
                                     QStringLiteral("insercao recusada")),
                 qPrintable(db.error()));
    if (setup == QLatin1String("no levels"))
        QVERIFY2(db.run(QStringLiteral("delete from nivel_comissao;")), qPrintable(db.error()));
    QStringList options;
    // Declared outside the block below, so it lives until the test returns and holds the port
    // while the command runs. It never speaks the database's protocol, so no session can come
    // about.
    QTcpServer server;
    if (setup == QLatin1String("closed port")) {
        QVERIFY(server.listen(QHostAddress::LocalHost));
        options << QStringLiteral("--porta") << QString::number(server.serverPort());
    }

    QTemporaryDir dir;
    const QString ini = writeSettings(dir.path(), db.connection(), {});
    const QString csv = dir.filePath(target);
    // "pasta" becomes a folder, a plain name gets the earlier file, and a path with a slash gets
    // nothing, because its folder must stay missing.
    if (target == QLatin1String("pasta")) {
        QVERIFY(QDir(dir.path()).mkdir(target));
    } else if (!target.contains(u'/')) {
        QFile previous(csv);
        QVERIFY(previous.open(QIODevice::WriteOnly) && previous.write(PreviousCsv) == PreviousCsv.size());
    }
    const QStringList before = db.commissions();
    const qint64 since = maxCode(db);

    const CommandResult result = runGerar(QStringList{"--ini", ini, "--csv", csv} + options);
    QCOMPARE(result.status, status);
    error.replace(QStringLiteral("%PATH%"), csv);
    const QStringList lines = result.err.split(u'\n');
    if (error.isEmpty())
        QCOMPARE(result.err, QString());
    else
        QVERIFY2(std::any_of(lines.cbegin(), lines.cend(), [&](const QString& line) { return line.startsWith(error); }),
                 qPrintable(result.err));

    if (status == 6) {
        // Refused before the run: nothing written, nothing logged.
        QCOMPARE(db.commissions(), before);
        QCOMPARE(readRunLog(dir.path()), QString());
        // Either no file was left behind, or the target is still the folder the test made.
        QVERIFY(!QFile::exists(csv) || QFileInfo(csv).isDir());
        return;
    }
    if (!placed) {
        QCOMPARE(fileBytes(csv), PreviousCsv);
        return;
    }
    QString header;
    QStringList rows = csvRows(csv, header);
    // Only the closing note starts with a quote, so this separates it from the records. A finished
    // run must have none.
    const QStringList notes = QStringList(rows).filter(QRegularExpression(QStringLiteral("^\"")));
    rows.removeIf([](const QString& row) { return row.startsWith(u'"'); });
    QCOMPARE(rows, newRows(db, since));
    QVERIFY(!rows.isEmpty());
    if (status == 5) {
        QCOMPARE(notes, QStringList{QStringLiteral("\"A geração parou aqui: Pedido 1004, membro 19 (PEDIDO): a "
                                                   "gravação do registro falhou: insercao recusada\"")});
        // csvRows sorts, so it cannot tell where the note stood. The raw bytes can: after the
        // final line break comes an empty piece, and the note, with its CR still attached, must be
        // the one before it.
        const QList<QByteArray> fileLines = fileBytes(csv).split('\n');
        QCOMPARE(fileLines.value(fileLines.size() - 2),
                 QByteArray("\"A geração parou aqui: Pedido 1004, membro 19 (PEDIDO): a gravação do registro falhou: "
                            "insercao recusada\"\r"));
    } else {
        QVERIFY(notes.isEmpty());
    }
}

// Killed while the server holds it back (another session has locked comissao_clie, so the
// run waits at its first closed-record check with the CSV's header written): the previous
// file is still there, whole.
void TestGenerationCommand::killedRunLeavesThePreviousCsv() {
    ErpTestDatabase db;
    if (!db.isReady() || !db.run(demoData()))
        QFAIL(qPrintable(db.error()));
    QTemporaryDir dir;
    const QString ini = writeSettings(dir.path(), db.connection(), {});
    const QString csv = dir.filePath(QStringLiteral("comissoes.csv"));
    {
        // The inner block closes the file when it ends, so its content is on disk before the
        // command starts.
        QFile previous(csv);
        QVERIFY(previous.open(QIODevice::WriteOnly) && previous.write(PreviousCsv) == PreviousCsv.size());
    }

    // The lock has to be held before the process starts. Otherwise a quick run could pass the
    // point where it is meant to wait, and the kill would come too late.
    TableLock lock(db, QStringLiteral("comissao_clie"), 180);
    QVERIFY2(lock.isHeld(), qPrintable(lock.error()));
    QProcess process;
    startGerar(process, {"--ini", ini, "--csv", csv});
    QVERIFY(process.waitForStarted());
    // The answer is kept and checked further down: a check here could return from the test with
    // the process still running and the table still locked.
    const bool held = waitsForTableLock(db);
    // kill() gives the process no chance to clean up, so what remains on disk is what a crash or a
    // power cut in mid-run would leave.
    process.kill();
    process.waitForFinished();
    QVERIFY(lock.release());
    QVERIFY(held);
    QVERIFY(!lock.expired());
    // Proves that the process was ended by the kill. A run that had finished by itself would say
    // nothing about an interrupted one.
    QCOMPARE(process.exitStatus(), QProcess::CrashExit);
    QCOMPARE(fileBytes(csv), PreviousCsv);
}

// A CSV that cannot be put in place at the end (its target turned into a folder while the run
// waited) is told on standard error; it sets the exit status only when the run went well.
void TestGenerationCommand::csvUnwritableAtTheEnd_data() {
    // Both rows have the same trouble with the file and differ only in how the run ended, which
    // shows which of the two causes sets the status.
    QTest::addColumn<bool>("insertFails");
    QTest::addColumn<int>("status");

    QTest::newRow("6: the run went well") << false << 6;
    QTest::newRow("5: the run's own failure wins") << true << 5;
}

// Holds the run at the locked table, puts a folder where the CSV is to go, and lets the run
// finish. The command accepted the target when it started, so the failure can only show at the
// end.
void TestGenerationCommand::csvUnwritableAtTheEnd() {
    QFETCH(bool, insertFails);
    QFETCH(int, status);

    ErpTestDatabase db;
    if (!db.isReady() || !db.run(demoData()))
        QFAIL(qPrintable(db.error()));
    if (insertFails)
        QVERIFY2(db.failOnCommission(QStringLiteral("INSERT"), QStringLiteral("NEW.movimento >= 1004"),
                                     QStringLiteral("insercao recusada")),
                 qPrintable(db.error()));
    QTemporaryDir dir;
    const QString ini = writeSettings(dir.path(), db.connection(), {});
    const QString csv = dir.filePath(QStringLiteral("comissoes.csv"));
    const qint64 since = maxCode(db);

    TableLock lock(db, QStringLiteral("comissao_clie"), 180);
    QVERIFY2(lock.isHeld(), qPrintable(lock.error()));
    QProcess process;
    startGerar(process, {"--ini", ini, "--csv", csv});
    QVERIFY(process.waitForStarted());
    const bool held = waitsForTableLock(db);
    // This has to come between the start and the release. A folder made earlier would be refused
    // before the run, as csvInPlace shows. That mkdir succeeds also shows that nothing bears the
    // target's name while the run is still working.
    const bool madeFolder = QDir(dir.path()).mkdir(QStringLiteral("comissoes.csv"));
    QVERIFY(lock.release());
    // The process is waited for before any check, so a failed check does not leave it running
    // behind.
    const CommandResult result = finishGerar(process);
    QVERIFY(held);
    QVERIFY(madeFolder);
    QVERIFY(!lock.expired());

    QCOMPARE(result.status, status);
    const QStringList lines = result.err.split(u'\n');
    // The system's reason follows the colon and depends on the platform, so only the part up to it
    // is compared.
    const QString failure = QStringLiteral("falha ao gravar o arquivo CSV %1: ").arg(csv);
    QVERIFY2(std::any_of(lines.cbegin(), lines.cend(), [&](const QString& line) { return line.startsWith(failure); }),
             qPrintable(result.err));
    if (insertFails)
        QVERIFY2(
            lines.contains(QStringLiteral(
                "A geração parou: Pedido 1004, membro 19 (PEDIDO): a gravação do registro falhou: insercao recusada")),
            qPrintable(result.err));
    // The run itself went on as it would have without the CSV.
    QVERIFY(maxCode(db) > since);
    // The command must not remove what it finds at the target in order to put its file there.
    QVERIFY(QFileInfo(csv).isDir());
}

void TestGenerationCommand::passwordMasking_data() {
    QTest::addColumn<QString>("user");     // created with every privilege on the test's database, unless "%PASSWORD%"
    QTest::addColumn<QString>("password"); // %DB%: the database's name
    QTest::addColumn<QString>("setup");    // "", or a trigger that quotes the password: "delete" / "insert"
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("logLines");   // lines of the log, the report (when logged there too) and
    QTest::addColumn<QStringList>("errLines");   // standard error; %DB%, %USER%, %PORT%
    QTest::addColumn<QStringList>("checkLines"); // lines of --check's output
    QTest::addColumn<bool>("masked");            // "********" appears; otherwise no "*" anywhere
    // A line ending in "…" is the start of one: the server's words for a refused login end
    // differently with each client library.

    const QString server = QStringLiteral("Servidor: 127.0.0.1, porta %PORT%, banco %DB%, usuário %USER%");
    const QString connected = QStringLiteral("ok: conexão com 127.0.0.1, porta %PORT%, banco %DB%, usuário %USER%");
    // clang-format off
    QTest::newRow("SENHA=1: every text intact, a server message with 1 in it too")
        << "m1_%DB%" << "1" << "delete" << 1
        << QStringList{server, "  - Pedido 1001, membro 11 (PEDIDO): a remoção dos registros abertos falhou: remocao recusada 1", "Remoções de registro aberto que falharam: 1",
                       "  - pedido 1001, membro 11 (PEDIDO)"}
        << QStringList{"Pedido 1001, membro 11 (PEDIDO): a remoção dos registros abertos falhou: remocao recusada 1"}
        << QStringList{connected, "ok: a tabela nivel_comissao tem 5 níveis"} << false;
    // The password appears in every line that names the database, and those lines must stay
    // readable. No failing write is armed, so there is no server message to mask.
    QTest::newRow("SENHA equal to the database's name: the program's own lines intact")
        << "m2_%DB%" << "%DB%" << "" << 0
        << QStringList{server, "Resultado: concluída, todos os pedidos percorridos"} << QStringList()
        << QStringList{connected, "ok: privilégio SELECT, INSERT, DELETE em comissao_clie"}
        << false;
    // The trigger refuses the first insert and ends the run, so the same server message reaches
    // the log, the report and standard error, and has to be masked in each. The --check line has
    // nothing to hide.
    QTest::newRow("8 characters quoted by a trigger that ends the run: masked everywhere")
        << "m3_%DB%" << "k9qz7wxy" << "insert" << 5
        << QStringList{server, "Resultado: um comando SQL falhou e encerrou a geração: Pedido 1001, membro 11 (PEDIDO): a gravação do registro falhou: insercao recusada ********"}
        << QStringList{"A geração parou: Pedido 1001, membro 11 (PEDIDO): a gravação do registro falhou: insercao recusada ********"} << QStringList{connected} << true;
    QTest::newRow("8 characters quoted by a trigger on a removal: masked everywhere")
        << "m4_%DB%" << "p4ss7w0r" << "delete" << 1
        << QStringList{server, "  - Pedido 1001, membro 11 (PEDIDO): a remoção dos registros abertos falhou: remocao recusada ********"}
        << QStringList{"Pedido 1001, membro 11 (PEDIDO): a remoção dos registros abertos falhou: remocao recusada ********"} << QStringList{connected} << true;
    // This user is never created, so the login is refused and the server's message quotes the
    // user's name, which is also the password. It is masked there, while the program's own line
    // about server and user shows the name.
    QTest::newRow("the user's name as password, refused: the server's message masked, the program's line not")
        << "%PASSWORD%" << "mz_%DB%" << "" << 3
        << QStringList{server, "Resultado: sem conexão com o servidor: Access denied for user '********'@'127.0.0.1'…"}
        << QStringList{"Sem conexão com o servidor: Access denied for user '********'@'127.0.0.1'…"}
        << QStringList{"corrigir: sem conexão com 127.0.0.1, porta %PORT%, banco %DB%, usuário %USER%: Access denied for "
                       "user '********'@'127.0.0.1'…"}
        << true;
    // clang-format on
}

// The password is masked only in what the server or the client library says, and only when
// it is long enough to mean anything: the log, the report, standard error and --check keep
// the program's own texts (dates, host, port, database, user, figures) whole.
void TestGenerationCommand::passwordMasking() {
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, setup);
    QFETCH(int, status);
    QFETCH(QStringList, logLines);
    QFETCH(QStringList, errLines);
    QFETCH(QStringList, checkLines);
    QFETCH(bool, masked);

    ErpTestDatabase db;
    if (!db.isReady() || !db.run(demoData()))
        QFAIL(qPrintable(db.error()));
    const QString database = db.connection().database;
    // Filled in first, because the user's name may be taken from the password just below.
    password.replace(QStringLiteral("%DB%"), database);
    const bool created = user != QLatin1String("%PASSWORD%");
    user = created ? QString(user).replace(QStringLiteral("%DB%"), database) : password;
    // The refused login needs an account that does not exist; in the other rows the user gets all
    // rights on the test's database, so nothing but the armed trigger can fail.
    if (created)
        QVERIFY2(createUser(db, user, password, {QStringLiteral("all on %DB%.*")}), qPrintable(db.error()));
    QVERIFY2(armFailingWrite(db, setup, password), qPrintable(db.error()));

    // The password once through SENHA, once through QUARVEL_SENHA.
    QTemporaryDir dir;
    // Only the row that runs without a fault uses the environment; the others have the password in
    // ERP.INI. SENHA is written empty in that case, so the login proves that the variable was
    // read.
    const bool fromEnvironment = status == 0;
    const QString ini = writeSettings(
        dir.path(), db.connection(),
        {QStringLiteral("USUARIO=") + user, QStringLiteral("SENHA=") + (fromEnvironment ? QString() : password)});
    const QString environmentPassword = fromEnvironment ? password : QString();
    const CommandResult run = runGerar({"--ini", ini}, environmentPassword);
    // Run with the same settings as the generation, before the account is dropped, since it has to
    // log in as well.
    const CommandResult check = runGerar({"--ini", ini, "--check"}, environmentPassword);
    if (created)
        dropUser(db, user);
    const QString log = readRunLog(dir.path());

    QCOMPARE(run.status, status);
    // Takes its line by value, so the row's text keeps its placeholders and can be filled again
    // for the failure message.
    auto fill = [&](QString line) {
        return line.replace(QStringLiteral("%DB%"), database)
            .replace(QStringLiteral("%USER%"), user)
            .replace(QStringLiteral("%PORT%"), QString::number(db.connection().port));
    };
    for (const QString& line : std::as_const(logLines)) {
        QVERIFY2(hasLine(log, fill(line)), qPrintable(fill(line) + QStringLiteral("\n--- log:\n") + log));
        // The report repeats the figures, not the server line.
        if (!line.startsWith(QLatin1String("Servidor: ")))
            QVERIFY2(hasLine(run.out, fill(line)), qPrintable(fill(line) + QStringLiteral("\n--- out:\n") + run.out));
    }
    // These lists may be empty, as in the row that ends with 0; then there is no line to look for,
    // and only the checks on asterisks below apply.
    for (const QString& line : std::as_const(errLines))
        QVERIFY2(hasLine(run.err, fill(line)), qPrintable(fill(line) + QStringLiteral("\n--- err:\n") + run.err));
    for (const QString& line : std::as_const(checkLines))
        QVERIFY2(hasLine(check.out, fill(line)), qPrintable(fill(line) + QStringLiteral("\n--- check:\n") + check.out));

    // All channels are joined so that one search covers the log, both outputs of the run and both
    // of --check.
    const QString everything = log + run.out + run.err + check.out + check.err;
    if (masked) {
        QVERIFY(everything.contains(QStringLiteral("********")));
        // Only the program's own lines may hold it (the user's name, when it is the password).
        QString withoutOwnLines = everything;
        // The password may equal the user's name, which the program prints in this phrase. With
        // the phrase taken out, any occurrence that remains is a leak.
        withoutOwnLines.remove(fill(QStringLiteral("porta %PORT%, banco %DB%, usuário %USER%")));
        QVERIFY2(!withoutOwnLines.contains(password), qPrintable(everything));
    } else {
        // No asterisk anywhere, so a partly masked number or name would be noticed too.
        QVERIFY2(!everything.contains(u'*'), qPrintable(everything));
    }
}

// The guiless main creates a QCoreApplication, so the tests need no display. The .moc file has to
// be included below it because the class with Q_OBJECT is declared in this source file and not in
// a header.
QTEST_GUILESS_MAIN(TestGenerationCommand)
#include "tst_generationcommand.moc"
