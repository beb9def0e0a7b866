// quarvel-gerar --conferir and --conferir --remover run as a process against the real server on
// the demo network, after a run: each category of the listing and the precedence between them,
// the whole table's reach, the CSV's column, the log entry, the exit statuses, and the removal's
// limits (closed records, another user's, a removal that fails), ending with the operator's
// month: the ERP's changes, a listing, a removal, a rerun and a last listing. Beside the
// listing, the period's values a run could not write.
#include "ErpTestDatabase.h"
#include "GerarProcess.h"
#include "UnwritableCases.h"

#include "command/CsvWriter.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The CSV's records as "movimento;tipo;cliente;usuario;status;conferencia", sorted; a note line
// stays whole. The header is checked on the way.
QStringList listedRows(const QString& path, bool& headerOk) {
    // When the file can't be opened, the placeholder row stands for the listing, so the caller's
    // comparison fails with a readable text, and headerOk keeps the value the caller gave it.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("<no CSV>")};
    // The first three bytes, where a UTF-8 byte order mark stands, are dropped before decoding;
    // left in, they would become part of the first header name. Empty parts are kept, so the text
    // after the last line end gives an empty string, which the loop skips.
    QStringList lines = QString::fromUtf8(file.readAll().mid(3)).split(QStringLiteral("\r\n"));
    // Splitting with empty parts kept gives at least one element, so an empty file still has a
    // first line to take, and it differs from the header.
    headerOk = lines.takeFirst() == CsvWriter::headerLine() + QStringLiteral(";conferencia");
    QStringList rows;
    for (const QString& line : std::as_const(lines)) {
        if (line.isEmpty())
            continue;
        const QStringList f = line.split(u';');
        // A record has the writer's columns plus the category. A line with another number of
        // fields is a note and goes in unsplit, so a test can look for its whole text, quotes
        // included.
        if (f.size() != CsvWriter::columnNames().size() + 1) {
            rows << line;
            continue;
        }
        // The positions follow the order of CsvWriter's columns: f[13] is the appended conferencia
        // only while there are 13 columns before it. A column added or moved there means new
        // positions here.
        rows << QStringList{f[0], f[1], f[3], f[10], f[11], f[13]}.join(u';');
    }
    // Sorted like the result of tableRows, so the two lists can be compared whatever order the
    // program lists the records in.
    rows.sort();
    return rows;
}

// The table's records chosen by `where`, in the CSV's short form with `category` as its last field.
QStringList tableRows(ErpTestDatabase& db, const QString& where, const QString& category) {
    // The server builds the whole line as one column, in the same field order as listedRows.
    // concat_ws skips a null, so a record with a null among these columns would give a shorter
    // line. The category is a constant the test supplies, not something read from the table.
    QStringList rows = db.rows(QStringLiteral("select concat_ws(';', movimento, tipo, cliente, usuario, status, '%1') "
                                              "from comissao_clie where %2")
                                   .arg(category, where));
    rows.sort();
    return rows;
}

// A fingerprint of the table to compare before and after a command. It moves when a record is
// added or removed, or when a codigo, comissao or status changes: a record with codigo 3, comissao
// 10 and status A adds 31 to the sum and 3A to the list. The other columns are not in it.
QString checksum(ErpTestDatabase& db) {
    return db
        .rows(QStringLiteral("select count(*), coalesce(sum(codigo * 7 + comissao), 0), "
                             "group_concat(codigo, status order by codigo) from comissao_clie"))
        .join(u';');
}

// A copy of the record `codigo` with its `changes` ("status = 'F'", "empresa = 2"), inserted.
QString copyOf(const QString& codigo, const QString& changes) {
    // Going through a temporary table lets `changes` name just the columns that differ, as a
    // comma-separated SET list. The codigo of 0 makes the server number the copy itself on
    // insertion. The temporary table is dropped at the end so that two of these scripts can follow
    // each other on one connection.
    return QStringLiteral("create temporary table copia as select * from comissao_clie where codigo = %1;\n"
                          "update copia set codigo = 0, %2;\n"
                          "insert into comissao_clie select * from copia;\n"
                          "drop temporary table copia;\n")
        .arg(codigo, changes);
}

// Copies are numbered after the record they come from, so the lowest codigo is the one the run
// wrote, even when `where` matches its copies too.
QString firstCode(ErpTestDatabase& db, const QString& where) {
    return db.rows(QStringLiteral("select min(codigo) from comissao_clie where ") + where).value(0);
}

} // namespace

// Each test function, and each data row of one, makes its own database object and temporary
// folder, so nothing is handed from one test to the next. Qt Test runs a function once per row
// that the slot of the same name ending in _data supplies.
class TestReconciliationCommand : public QObject {
    Q_OBJECT

private slots:
    void listing_data();
    void listing();
    void usage_data();
    void usage();
    void removalThatFails();
    void operatorsMonth();
    void unwritableValuesListed_data();
    void unwritableValuesListed();

private:
    // The demo network after a run of its month; `ini` is set to the test's ERP.INI.
    bool afterRun(ErpTestDatabase& db, const QTemporaryDir& dir, QString& ini);
};

// The order matters: the demo data must be in place before the run, and the settings must be
// written before the program is started with them. They go into `dir`, which is also where the
// tests read the run log from. `ini` stays untouched if the database isn't ready or the data fails
// to load.
bool TestReconciliationCommand::afterRun(ErpTestDatabase& db, const QTemporaryDir& dir, QString& ini) {
    if (!db.isReady() || !db.run(demoData()))
        return false;
    ini = writeSettings(dir.path(), db.connection());
    return runGerar({"--ini", ini}).status == 0;
}

// `change`: what the ERP did after the run (%CODE:<where>% is the first codigo of a record
// chosen by <where>); `expected`: per category, the condition that picks the records listed in
// it, read from the table after the change.
void TestReconciliationCommand::listing_data() {
    // The conditions of a row must pick the complete listing, as a record listed beyond them fails
    // the comparison too. The whole-table row relies on this: it adds an open record of order 801,
    // cancelled but outside the period, and no condition names it.
    QTest::addColumn<QString>("change");
    QTest::addColumn<QStringList>("expected"); // "category|where"
    QTest::addColumn<int>("status");

    // This matches the record and any copy made of it, so rows that add a closed copy narrow it
    // with status = 'A', and the row with two open copies uses it as it is to expect both.
    const QString pedido3 = QStringLiteral("movimento = 1001 and tipo = 'PEDIDO' and cliente = 11");
    // The status is part of this condition because it is also resolved after the change, when a
    // closed copy of the bonus exists; the open one must still be the record found.
    const QString bonus1001 = QStringLiteral("movimento = 1001 and tipo = 'BONIFICACAO' and status = 'A'");
    // clang-format off
    QTest::newRow("nothing changed: nothing listed, exit 0") << "" << QStringList{} << 0;
    QTest::newRow("order cancelled: its open records no longer due")
        << "update pedido set status = 'C' where codigo = 1004;"
        << QStringList{"aberto_nao_mais_devido|movimento = 1004"} << 8;
    // With no closing date the order can't be found by the period's dates any more, yet its open
    // records are expected exactly as in the row above.
    QTest::newRow("order cancelled and its closing date cleared")
        << "update pedido set status = 'C', data_encerrado = null where codigo = 1004;"
        << QStringList{"aberto_nao_mais_devido|movimento = 1004"} << 8;
    QTest::newRow("order deleted in the period")
        << "delete from pedido where codigo = 1005;"
        << QStringList{"aberto_nao_mais_devido|movimento = 1005"} << 8;
    QTest::newRow("no commission item any more")
        << "update items_pedido set produto = 301 where pedido = 1002;"
        << QStringList{"aberto_nao_mais_devido|movimento = 1002"} << 8;
    QTest::newRow("no positive value any more")
        << "update items_pedido set juroscheque = 1000 where pedido = 1004;"
        << QStringList{"aberto_nao_mais_devido|movimento = 1004"} << 8;
    // The condition stops at PEDIDO: a bonus record of member 3 is not expected in the listing.
    QTest::newRow("member set inactive: its level records no longer due")
        << "update cliente set ativo = 'N' where codigo = 3;"
        << QStringList{"aberto_nao_mais_devido|tipo = 'PEDIDO' and cliente = 3"} << 8;
    // Members 7, 4, 2 and 1 stand above member 11, so cutting its sponsor takes away their share
    // of order 1001. Member 11's own record of that order is not expected.
    QTest::newRow("member off the chain: its records no longer due, the new sponsor's are new")
        << "update cliente set cliente = 0 where codigo = 11;"
        << QStringList{"aberto_nao_mais_devido|movimento = 1001 and cliente in (7, 4, 2, 1)"} << 8;
    QTest::newRow("closed copy beside an open level record")
        << copyOf("%CODE:" + pedido3 + "%", "status = 'F'")
        << QStringList{"aberto_ao_lado_de_fechado|" + pedido3 + " and status = 'A'"} << 8;
    // The company is part of a level record's key: a closed one of company 2 is not the same
    // commission as the open one, so neither is listed. The next row makes the same change to a
    // bonus, whose key has no company, and there the open record is listed.
    QTest::newRow("a closed level record of another company stops nothing")
        << copyOf("%CODE:" + pedido3 + "%", "status = 'F', empresa = 2")
        << QStringList{} << 0;
    QTest::newRow("closed bonus of another company beside an open bonus")
        << copyOf("%CODE:" + bonus1001 + "%", "status = 'F', empresa = 2")
        << QStringList{"aberto_ao_lado_de_fechado|codigo = %CODE:" + bonus1001 + "%"} << 8;
    // The second copy belongs to user 5, and both are expected: the repetition is judged by key,
    // not by user.
    QTest::newRow("two open copies of a key: repeated")
        << copyOf("%CODE:" + pedido3 + "%", "usuario = 5")
        << QStringList{"abertos_repetidos|" + pedido3} << 8;
    // The key has two open records and one closed. Both open ones are expected beside the closed
    // one, and none as repeated.
    QTest::newRow("repeated beside a closed one: beside the closed one first")
        << copyOf("%CODE:" + pedido3 + "%", "usuario = 5") +
               copyOf("%CODE:" + pedido3 + "%", "status = 'F'")
        << QStringList{"aberto_ao_lado_de_fechado|" + pedido3 + " and status = 'A'"} << 8;
    // Each record is expected once, in the category that comes first: the two copies as repeated,
    // and the order's other records as no longer due.
    QTest::newRow("repeated on a cancelled order: repeated first")
        << copyOf("%CODE:" + pedido3 + "%", "usuario = 5") +
               "update pedido set status = 'C' where codigo = 1001;"
        << QStringList{"abertos_repetidos|" + pedido3,
                       "aberto_nao_mais_devido|movimento = 1001 and not (" + pedido3 + ")"} << 8;
    // Three categories share the records of order 1001: the open original stands beside its closed
    // copy, the closed copy is the reversal, and the remaining open records are no longer due.
    QTest::newRow("closed record of a cancelled order: a reversal; the open beside it first")
        << copyOf("%CODE:" + pedido3 + "%", "status = 'F'") +
               "update pedido set status = 'C' where codigo = 1001;"
        << QStringList{"aberto_ao_lado_de_fechado|" + pedido3 + " and status = 'A'",
                       "fechado_de_pedido_que_nao_conta|movimento = 1001 and status = 'F'",
                       "aberto_nao_mais_devido|movimento = 1001 and not (" + pedido3 + ")"} << 8;
    // Outside the period: the whole table is read for keys beside a closed record and for
    // orders that are gone, not for open records of orders outside the period.
    QTest::newRow("whole table: beside a closed one, an order gone, a closed one of a cancelled order")
        << "insert into comissao_clie (empresa, usuario, data, data_movimento, movimento, tipo, cliente, valor, "
           "comissao, percentual, status, previsao, nivel) values "
           "(1, 37, '2020-01-10', '2020-01-10', 901, 'PEDIDO', 11, 500, 50, 10, 'A', 'S', 1),"
           "(1, 0, '2020-01-10', '2020-01-10', 901, 'PEDIDO', 11, 500, 50, 10, 'F', 'S', 1),"
           "(1, 37, '2020-01-10', '2020-01-10', 555, 'BONIFICACAO', 4, 80, 1.6, 2, 'A', 'S', 0),"
           "(1, 37, '2020-01-10', '2020-01-10', 556, 'PEDIDO', 4, 80, 8, 10, 'F', 'S', 1),"
           "(1, 37, '2020-01-10', '2020-01-10', 1007, 'PEDIDO', 7, 300, 30, 10, 'F', 'S', 1),"
           "(1, 37, '2020-01-10', '2020-01-10', 801, 'PEDIDO', 13, 210, 21, 10, 'A', 'S', 1);\n"
           "update pedido set status = 'C' where codigo = 801;"
        << QStringList{"aberto_ao_lado_de_fechado|movimento = 901 and status = 'A'",
                       "aberto_nao_mais_devido|movimento = 555",
                       "fechado_de_pedido_que_nao_conta|movimento in (556, 1007)"} << 8;
    // Order 555 doesn't exist, so a PEDIDO or BONIFICACAO record here would be listed; the tipo
    // AJUSTE alone keeps it out.
    QTest::newRow("other kinds of record are not the program's")
        << "insert into comissao_clie (empresa, usuario, data, data_movimento, movimento, tipo, cliente, valor, "
           "comissao, percentual, status, previsao, nivel) values "
           "(1, 37, curdate(), curdate(), 555, 'AJUSTE', 4, 80, 1.6, 2, 'A', 'S', 0);"
        << QStringList{} << 0;
    // clang-format on
}

void TestReconciliationCommand::listing() {
    QFETCH(QString, change);
    QFETCH(QStringList, expected);
    QFETCH(int, status);
    ErpTestDatabase db;
    QTemporaryDir dir;
    QString ini;
    QVERIFY2(afterRun(db, dir, ini), qPrintable(db.error()));
    // Replaces each %CODE:<where>% by a codigo looked up at the time of the call. A replacement
    // shifts the text, so the search starts again from the beginning until nothing matches. The
    // condition itself can't hold a percent sign, which would end the placeholder.
    const auto resolve = [&db](QString text) {
        static const QRegularExpression code(QStringLiteral("%CODE:([^%]+)%"));
        for (QRegularExpressionMatch m = code.match(text); m.hasMatch(); m = code.match(text))
            text.replace(m.captured(0), firstCode(db, m.captured(1)));
        return text;
    };
    // The placeholders are resolved before any of the change runs, so two copies in one change are
    // both made from the run's record. Those of `expected` are resolved afterwards, against the
    // changed table.
    QVERIFY2(db.run(resolve(change)), qPrintable(db.error()));
    QStringList want;
    for (const QString& category : std::as_const(expected)) {
        const QStringList rows = tableRows(db, resolve(category.section(u'|', 1)), category.section(u'|', 0, 0));
        // A condition that picks nothing would let a row pass without testing its category, so it
        // counts as a failure.
        QVERIFY2(!rows.isEmpty(), qPrintable(category));
        want << rows;
    }
    // Each category's rows are sorted, but the joined list is not.
    want.sort();
    // Taken after the change, so a difference later can come only from the listing command.
    const QString before = checksum(db);
    const QString csv = dir.filePath(QStringLiteral("conferencia.csv"));
    const CommandResult run = runGerar({"--ini", ini, "--conferir", "--csv", csv});
    QVERIFY2(run.status == status, qPrintable(run.err + run.out));
    bool headerOk = false;
    QCOMPARE(listedRows(csv, headerOk), want);
    QVERIFY(headerOk);
    QCOMPARE(checksum(db), before);
    // The count in the heading must equal the sum over the categories, so a record listed under
    // two of them would show here as well.
    QVERIFY2(run.out.contains(
                 QStringLiteral("Conferência da tabela comissao_clie (registros listados: %1):").arg(want.size())),
             qPrintable(run.out));
    QVERIFY(readRunLog(dir.path())
                .contains(QStringLiteral("=== Conferência da tabela de comissões (--conferir): "
                                         "nada foi gravado ===")));
}

// An expected error ending in an ellipsis is a beginning to match; the others are the complete
// first line. Misused options exit with 2, while a CSV that can't be created exits with 6.
void TestReconciliationCommand::usage_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("error");
    QTest::newRow("--remover alone") << QStringList{"--remover"} << 2
                                     << "quarvel-gerar: --remover só se usa com --conferir";
    QTest::newRow("with --preview") << QStringList{"--conferir", "--preview"} << 2
                                    << "quarvel-gerar: --conferir não se combina com --preview, --check nem --explicar";
    QTest::newRow("with --check") << QStringList{"--conferir", "--check"} << 2
                                  << "quarvel-gerar: --conferir não se combina com --preview, --check nem --explicar";
    QTest::newRow("a value given") << QStringList{"--conferir=S"} << 2
                                   << "quarvel-gerar: a opção --conferir não leva valor (veja quarvel-gerar --help)";
    QTest::newRow("CSV in a folder that does not exist")
        << QStringList{"--conferir", "--csv", "/nao/existe/c.csv"} << 6 << "quarvel-gerar: não foi possível criar…";
}

void TestReconciliationCommand::usage() {
    QFETCH(QStringList, options);
    QFETCH(int, status);
    QFETCH(QString, error);
    ErpTestDatabase db;
    QVERIFY2(db.isReady(), qPrintable(db.error()));
    QTemporaryDir dir;
    const QString ini = writeSettings(dir.path(), db.connection());
    const CommandResult run = runGerar(QStringList{"--ini", ini} + options);
    QCOMPARE(run.status, status);
    // Just the first line of the error output is compared; whatever follows it is left open.
    const QString line = run.err.section(u'\n', 0, 0);
    if (error.endsWith(u'…'))
        QVERIFY2(line.startsWith(error.chopped(1)), qPrintable(line));
    else
        QCOMPARE(line, error);
}

// A key whose removal fails keeps its records; the others go; the status says a removal failed.
void TestReconciliationCommand::removalThatFails() {
    ErpTestDatabase db;
    QTemporaryDir dir;
    QString ini;
    QVERIFY2(afterRun(db, dir, ini), qPrintable(db.error()));
    // Two orders are cancelled so that one removal can fail while the other goes through: 1004 is
    // blocked below and 1005 is not.
    QVERIFY(db.run("update pedido set status = 'C' where codigo in (1004, 1005);"));
    QVERIFY(db.failOnCommission(QStringLiteral("DELETE"), QStringLiteral("OLD.movimento = 1004"),
                                QStringLiteral("remocao bloqueada")));
    // Read before the removal, to be compared with the same query after it. The category is a mere
    // label here, the same in both readings.
    const QStringList kept =
        tableRows(db, QStringLiteral("movimento = 1004"), QStringLiteral("aberto_nao_mais_devido"));
    QVERIFY(!kept.isEmpty());
    const CommandResult run = runGerar({"--ini", ini, "--conferir", "--remover"});
    QVERIFY2(run.status == 1, qPrintable(run.err + run.out));
    // Failures are counted by record, not by order or key, hence the number of records kept. The
    // exit status above is 1, not the 8 of a listing that found something.
    QVERIFY2(run.out.contains(QStringLiteral("Remoções que falharam: %1").arg(kept.size())), qPrintable(run.out));
    QVERIFY(run.out.contains(QStringLiteral("remocao bloqueada")));
    QCOMPARE(tableRows(db, QStringLiteral("movimento = 1004"), QStringLiteral("aberto_nao_mais_devido")), kept);
    // The failure on order 1004 must not stop or undo the removal of order 1005's records.
    QCOMPARE(db.rows(QStringLiteral("select count(*) from comissao_clie where movimento = 1005")),
             QStringList{QStringLiteral("0")});
}

// After a run: one order cancelled, one deleted, a member set inactive, a closed copy beside an
// open level record, a closed bonus beside an open one, and on the cancelled order a manual open
// record of another user and a closed record.
void TestReconciliationCommand::operatorsMonth() {
    ErpTestDatabase db;
    QTemporaryDir dir;
    QString ini;
    QVERIFY2(afterRun(db, dir, ini), qPrintable(db.error()));
    // Both codes are read before the changes, while each key still has just the record the run
    // wrote. The closed copies get other codes, so these two keep naming the open records.
    const QString level = firstCode(db, QStringLiteral("movimento = 1001 and tipo = 'PEDIDO' and cliente = 11"));
    const QString bonus = firstCode(db, QStringLiteral("movimento = 1001 and tipo = 'BONIFICACAO'"));
    QVERIFY(!level.isEmpty() && !bonus.isEmpty());
    const QString erpsMonth =
        QStringLiteral("update pedido set status = 'C' where codigo = 1004;\n"
                       "delete from pedido where codigo = 1005;\n"
                       "update cliente set ativo = 'N' where codigo = 3;\n") +
        copyOf(level, QStringLiteral("status = 'F'")) + copyOf(bonus, QStringLiteral("status = 'F', empresa = 2")) +
        QStringLiteral("insert into comissao_clie (empresa, usuario, data, data_movimento, movimento, "
                       "tipo, cliente, valor, comissao, percentual, status, previsao, nivel) values "
                       "(1, 5, curdate(), curdate(), 1004, 'PEDIDO', 14, 100, 1, 1, 'A', 'S', 9),"
                       "(1, 5, curdate(), curdate(), 1004, 'PEDIDO', 13, 100, 2, 2, 'F', 'S', 9);");
    QVERIFY2(db.run(erpsMonth), qPrintable(db.error()));
    // The open records of both orders, user 5's manual one included, and member 3's level records
    // elsewhere. No record of order 1001 is among them, so this set and `beside` don't overlap and
    // their sizes can be added.
    const QString noLongerDue = QStringLiteral("status = 'A' and (movimento in (1004, 1005) or (tipo = 'PEDIDO' and "
                                               "cliente = 3 and movimento <> 1001 or codigo = ") +
                                level + QStringLiteral(" and 0))");
    const QString beside = QStringLiteral("codigo in (%1, %2)").arg(level, bonus);
    const QString reversal = QStringLiteral("movimento = 1004 and status = 'F'");
    QStringList listed = tableRows(db, noLongerDue, QStringLiteral("aberto_nao_mais_devido")) +
                         tableRows(db, beside, QStringLiteral("aberto_ao_lado_de_fechado")) +
                         tableRows(db, reversal, QStringLiteral("fechado_de_pedido_que_nao_conta"));
    listed.sort();
    const int noLongerDueCount = int(tableRows(db, noLongerDue, QString()).size());
    // The manual record alone would make the count 1; asking for more than 3 makes sure that
    // records of the run are affected too.
    QVERIFY(noLongerDueCount > 3);

    // The listing changes nothing and exits 8.
    const QString before = checksum(db);
    const QString csv = dir.filePath(QStringLiteral("c.csv"));
    CommandResult run = runGerar({"--ini", ini, "--conferir", "--csv", csv});
    QVERIFY2(run.status == 8, qPrintable(run.err + run.out));
    bool headerOk = false;
    QCOMPARE(listedRows(csv, headerOk), listed);
    QCOMPARE(checksum(db), before);
    QVERIFY2(run.out.contains(QStringLiteral("  aberto_nao_mais_devido: %1 registro(s)").arg(noLongerDueCount)),
             qPrintable(run.out));
    QVERIFY(run.out.contains(QStringLiteral("  aberto_ao_lado_de_fechado: 2 registro(s)")));
    QVERIFY(run.out.contains(QStringLiteral("  fechado_de_pedido_que_nao_conta: 1 registro(s)")));
    // This is the manual open record with its comissao of 1. User 5's closed record, with a
    // comissao of 2, is not in this figure.
    QVERIFY(run.out.contains(QStringLiteral("de outros usuários: 1 registro(s), comissão 1,00)")));

    // The removal takes exactly the run's user's open records listed beside a closed one or no
    // longer due.
    const QStringList removed =
        db.rows(QStringLiteral("select codigo from comissao_clie where usuario = 37 and ((") + noLongerDue +
                QStringLiteral(") or ") + beside + QStringLiteral(") order by codigo"));
    // One less for user 5's open record, which stays, and two more for the open level record and
    // the open bonus: 9 no longer due would give 10 removed.
    QCOMPARE(removed.size(), noLongerDueCount - 1 + 2);
    const QStringList all = db.rows(QStringLiteral("select codigo from comissao_clie order by codigo"));
    run = runGerar({"--ini", ini, "--conferir", "--remover", "--csv", csv});
    // The status is still 8 after a removal without failures, since records were listed.
    QVERIFY2(run.status == 8, qPrintable(run.err + run.out));
    QVERIFY2(run.out.contains(QStringLiteral("Registros removidos: %1 registro(s)").arg(removed.size())),
             qPrintable(run.out));
    // The expected table is the earlier one minus the removed codes, so the comparison catches a
    // record wrongly deleted, one left behind and one added.
    QStringList left = all;
    for (const QString& code : removed)
        left.removeOne(code);
    QCOMPARE(db.rows(QStringLiteral("select codigo from comissao_clie order by codigo")), left);
    const QString log = readRunLog(dir.path());
    QVERIFY(
        log.contains(QStringLiteral("=== Conferência da tabela de comissões, com remoção (--conferir --remover) ===")));
    QCOMPARE(int(log.count(QStringLiteral("  removido: pedido "))), int(removed.size()));
    // The heading of the removed records is a single quoted field, so listedRows returns it whole,
    // quotes and colon included.
    QVERIFY(listedRows(csv, headerOk)
                .contains(QStringLiteral("\"Registros removidos por --remover (não estão mais na tabela):\"")));

    // A rerun leaves no key with a closed and an open record; the last listing holds only the
    // other user's open record and the closed record of the cancelled order.
    QCOMPARE(runGerar({"--ini", ini}).status, 0);
    // Pairs each open record with the closed ones of its key, by the rule of the listing: the
    // company counts for a level record and not for a bonus. The closed bonus of company 2 must
    // therefore keep the rerun from writing the open one again.
    QCOMPARE(db.rows(QStringLiteral("select count(*) from comissao_clie a join comissao_clie f on f.movimento = "
                                    "a.movimento and f.cliente = a.cliente and f.tipo = a.tipo and (a.tipo = "
                                    "'BONIFICACAO' or f.empresa = a.empresa) where a.status = 'A' and f.status = 'F'")),
             QStringList{QStringLiteral("0")});
    run = runGerar({"--ini", ini, "--conferir", "--csv", csv});
    QVERIFY2(run.status == 8, qPrintable(run.err + run.out));
    // In sorted order, member 13 before 14. The parentheses around the list keep the commas in its
    // braces from being taken as separate arguments of the macro.
    QCOMPARE(listedRows(csv, headerOk),
             (QStringList{QStringLiteral("1004;PEDIDO;13;5;F;fechado_de_pedido_que_nao_conta"),
                          QStringLiteral("1004;PEDIDO;14;5;A;aberto_nao_mais_devido")}));
    // What may not be removed stays whatever the removal is asked.
    run = runGerar({"--ini", ini, "--conferir", "--remover"});
    // Both remaining records are listed again, so the status is 8 although nothing was removed:
    // one is closed and the other is another user's.
    QCOMPARE(run.status, 8);
    QVERIFY(run.out.contains(QStringLiteral("Registros removidos: 0 registro(s)")));
}

void TestReconciliationCommand::unwritableValuesListed_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("lines");
    // The cases come from a shared list, so one added there is tested here too. A case without
    // lines is one where the report must not mention unwritable values.
    for (const UnwritableCase& unwritable : unwritableCases())
        QTest::newRow(qPrintable(unwritable.name)) << unwritable.script << unwritable.lines;
}

// The check before the month's closing names what a run would stop at too, in its report and
// its log; the table itself holds nothing to list, and the status is the listing's alone.
void TestReconciliationCommand::unwritableValuesListed() {
    QFETCH(QString, script);
    QFETCH(QStringList, lines);

    ErpTestDatabase db;
    // No run comes first, so the commission table is still empty and the report can't have taken
    // the values from it.
    QVERIFY2(db.isReady() && db.run(unwritableNetwork()) && db.run(script), qPrintable(db.error()));
    QTemporaryDir dir;
    const CommandResult result = runGerar({"--ini", writeSettings(dir.path(), db.connection()), "--conferir"});
    QVERIFY2(result.status == 0, qPrintable(result.err));

    const QString heading =
        QStringLiteral("Valores do período que a geração não consegue gravar (ela para no primeiro): ");
    const QString log = readRunLog(dir.path());
    // The heading itself must be absent, from the report and from the log, rather than appear with
    // a count of 0.
    if (lines.isEmpty()) {
        QVERIFY2(!result.out.contains(heading), qPrintable(result.out));
        QVERIFY2(!log.contains(heading), qPrintable(log));
        return;
    }
    // Built as one text so that the count, the lines, their order and their two-space indent are
    // checked together: for two lines, the heading ends in 2 and both follow directly.
    QString block = heading + QString::number(lines.size()) + u'\n';
    for (const QString& line : std::as_const(lines))
        block += QStringLiteral("  ") + line + u'\n';
    QVERIFY2(result.out.contains(block), qPrintable(result.out));
    QVERIFY2(log.contains(block), qPrintable(log));
    // The values were found without writing anything: the table is as empty as before the command.
    QCOMPARE(db.rows(QStringLiteral("select count(*) from comissao_clie")), QStringList{QStringLiteral("0")});
}

// The tests start the program as a process and need no window, so the application object is made
// without a GUI and runs on a machine with no display.
QTEST_GUILESS_MAIN(TestReconciliationCommand)
#include "tst_reconciliationcommand.moc"
