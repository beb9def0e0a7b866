// quarvel-gerar on tables whose amount columns round what the run sends (an ERP's
// DECIMAL(15,2) money and DECIMAL(7,4) percentages, a FLOAT) and on the default DOUBLE one:
// the report's sums (of a preview and of the run), the log's and every CSV line are the
// table's, to the cent, and the explanation tells what the record holds.
#include "ErpRows.h"
#include "ErpTestDatabase.h"
#include "GerarProcess.h"

#include "command/CsvWriter.h"
#include "statements/CommissionColumns.h"

#include <QLocale>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <charconv>

namespace {

// Three levels (5 %, 3,3333 %, 1,25 %) and graduations of 3,5 and 8,25 % over the chain
// buyer 100 -> 50 -> 40 -> 30, and orders closed today whose level amounts have more decimals
// than cents: order 1 has a base of 244.85 (489.70 at 50 %), so level 1 pays 12.2425; order 2
// a base of 53.5, so level 1 pays 2.675, a double just below the half cent.
QString network() {
    QString script =
        ErpRows::commissionProduct() +
        ErpRows::levels(
            {{1, QStringLiteral("5"), 0}, {2, QStringLiteral("3.3333"), 0}, {3, QStringLiteral("1.25"), 0}}) +
        ErpRows::graduations({{1, QStringLiteral("bronze"), QStringLiteral("3.5")},
                              {2, QStringLiteral("ouro"), QStringLiteral("8.25")}}) +
        ErpRows::member(30, 0, QStringLiteral("2")) + ErpRows::member(40, 30) +
        ErpRows::member(50, 40, QStringLiteral("1")) + ErpRows::member(100, 50);
    for (int i = 0; i < 40; ++i) {
        const double total = i == 0 ? 489.70 : i == 1 ? 107 : 100 + i * 37.37 + (i % 7) * 0.05;
        script += ErpRows::order({.codigo = i + 1,
                                  .data = QStringLiteral("curdate()"),
                                  .perccomissao = i % 2 && i > 1 ? QStringLiteral("45") : QStringLiteral("50"),
                                  .total = QString::number(total, 'f', 2)});
    }
    return script;
}

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<no file>");
}

QString brazilian(double value) {
    return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(value, 'f', 2);
}

bool isFloat(ErpTestDatabase& db, const QString& column) {
    return db.rows(QStringLiteral("select data_type from information_schema.columns where table_schema = database() "
                                  "and table_name = 'comissao_clie' and column_name = '%1'")
                       .arg(column))
               .value(0) == QLatin1String("float");
}

// An amount to the last digit; a FLOAT's by the shortest digits of the float the table holds,
// as the program shows it.
QString exact(double value, bool single = false) {
    if (single) {
        char digits[32];
        const auto end = std::to_chars(digits, digits + sizeof digits, float(value)).ptr;
        value = QByteArray(digits, end - digits).toDouble();
    }
    return QString::number(value, 'g', 17);
}

// The table's rows as the CSV's columns, every amount read as what the table holds.
QStringList tableRows(ErpTestDatabase& db) {
    QStringList columns;
    QList<bool> single;
    for (const QString& name : CsvWriter::columnNames()) {
        const bool amount = commissionColumn(name)->kind() == CommissionColumn::Kind::Amount;
        single << (amount && isFloat(db, name));
        columns << (single.last() ? QStringLiteral("cast(%1 as double)").arg(name) : name);
    }
    QSqlQuery query(db.admin());
    query.exec(QStringLiteral("select ") + columns.join(QStringLiteral(", ")) + QStringLiteral(" from comissao_clie"));
    QStringList rows;
    while (query.next()) {
        QStringList fields;
        for (const QString& name : CsvWriter::columnNames()) {
            const int i = int(fields.size());
            const QVariant value = query.value(i);
            switch (commissionColumn(name)->kind()) {
            case CommissionColumn::Kind::Amount:
                fields << exact(value.toDouble(), single.at(i));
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
    rows.sort();
    return rows;
}

// The CSV's record lines, amounts read back the same way.
QStringList csvRows(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("<no CSV>")};
    QStringList lines = QString::fromUtf8(file.readAll().mid(3)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    lines.removeFirst();
    QStringList rows;
    for (const QString& line : std::as_const(lines)) {
        QStringList fields = line.split(u';');
        for (qsizetype i = 0; i < fields.size() && i < CsvWriter::columnNames().size(); ++i) {
            const QString name = CsvWriter::columnNames().at(i);
            if (commissionColumn(name)->kind() == CommissionColumn::Kind::Amount)
                fields[i] = exact(QString(fields[i]).replace(u',', u'.').toDouble());
        }
        rows << fields.join(u';');
    }
    rows.sort();
    return rows;
}

// The sum line of each kind, as the table adds its records up.
QStringList sumLines(ErpTestDatabase& db) {
    QStringList lines;
    for (const auto& [kind, caption] :
         {std::pair{"PEDIDO", "Comissões de nível (PEDIDO)"}, std::pair{"BONIFICACAO", "Bonificações (BONIFICACAO)"}}) {
        const QStringList table = db.rows(QStringLiteral("select count(*), coalesce(sum(comissao), 0) from "
                                                         "comissao_clie where tipo = '%1'")
                                              .arg(QLatin1String(kind)))
                                      .value(0)
                                      .split(u'|');
        lines << QStringLiteral("%1: %2 registros, soma da comissão %3")
                     .arg(QString::fromUtf8(caption), table.value(0), brazilian(table.value(1).toDouble()));
    }
    return lines;
}

bool hasLines(const QString& text, const QStringList& lines) {
    const QStringList all = text.split(u'\n');
    return std::all_of(lines.cbegin(), lines.cend(), [&](const QString& line) { return all.contains(line); });
}

} // namespace

class TestGerarStoredAmounts : public QObject {
    Q_OBJECT

private slots:
    void figuresAreTheTables_data();
    void figuresAreTheTables();
};

void TestGerarStoredAmounts::figuresAreTheTables_data() {
    QTest::addColumn<QString>("alter");
    QTest::addColumn<QString>("levelOne"); // order 1's level-1 record: valor;percentual;comissao as the CSV has it
    QTest::addColumn<QString>("paid");     // the explanation's result for order 2's level 1

    QTest::newRow("DECIMAL(15,2) money, DECIMAL(7,4) percentages")
        << "alter table comissao_clie modify valor decimal(15,2) null, modify comissao decimal(15,2) null, "
           "modify percentual decimal(7,4) null;"
        << "244,85;5;12,24"
        << "paga 2,68";
    QTest::newRow("the default DOUBLE table, as computed") << ""
                                                           << "244,85;5;12,2425"
                                                           << "paga 2,67";
    QTest::newRow("FLOAT amounts") << "alter table comissao_clie modify valor float null, modify comissao float null;"
                                   << "244,85;5;12,2425"
                                   << "paga 2,67";
}

void TestGerarStoredAmounts::figuresAreTheTables() {
    QFETCH(QString, alter);
    QFETCH(QString, levelOne);
    QFETCH(QString, paid);
    ErpTestDatabase db;
    QVERIFY2(db.isReady() && db.run(network()) && (alter.isEmpty() || db.run(alter + u'\n')), qPrintable(db.error()));
    QTemporaryDir dir;
    const QString ini = writeSettings(dir.path(), db.connection());

    // A preview first: it shows what the run then writes.
    const QString previewCsv = dir.filePath(QStringLiteral("previa.csv"));
    const CommandResult preview = runGerar({"--ini", ini, "--preview", "--csv", previewCsv});
    QCOMPARE(preview.status, 0);
    const QString explanation = runGerar({"--ini", ini, "--explicar", "1,2"}).out;
    const QString runCsv = dir.filePath(QStringLiteral("geracao.csv"));
    const CommandResult run = runGerar({"--ini", ini, "--csv", runCsv});
    QCOMPARE(run.err, QString());
    QCOMPARE(run.status, 0);

    const QStringList rows = tableRows(db);
    QCOMPARE(rows.size(), 40 * 4); // three levels and the bonus of member 50
    QCOMPARE(csvRows(runCsv), rows);
    QCOMPARE(csvRows(previewCsv), rows);
    const QStringList sums = sumLines(db);
    QVERIFY2(hasLines(run.out, sums), qPrintable(sums.join(u'\n') + u'\n' + run.out));
    QVERIFY2(hasLines(preview.out, sums), qPrintable(sums.join(u'\n') + u'\n' + preview.out));
    const QString log = readRunLog(dir.path());
    QCOMPARE(log.count(sums.first()), 2); // the preview's entry and the run's
    QCOMPARE(log.count(sums.last()), 2);

    // The ten largest totals per member, as the table adds them up, each with its name.
    for (const QString& member : db.rows(QStringLiteral(
             "select r.cliente, sum(r.comissao), coalesce(trim(c.razao), '') from comissao_clie r left join cliente c "
             "on c.codigo = r.cliente group by r.cliente, c.razao order by 2 desc, 1 limit 10"))) {
        const QStringList fields = member.split(u'|');
        const QString name = fields.value(2).isEmpty() ? QString() : u' ' + fields.value(2);
        const QString line =
            QStringLiteral("  %1%2: %3").arg(fields.value(0), name, brazilian(fields.value(1).toDouble()));
        QVERIFY2(hasLines(run.out, {line}), qPrintable(line + u'\n' + run.out));
    }

    // Order 1's first level, as the CSV and the explanation's CSV lines tell it; order 2's, as
    // its walk does.
    const QString line = QStringLiteral("1;PEDIDO;1;50;") + levelOne + u';';
    QVERIFY2(QString::fromUtf8(fileBytes(runCsv)).contains(line), qPrintable(line));
    QVERIFY2(explanation.contains(line), qPrintable(line + u'\n' + explanation));
    QVERIFY2(explanation.contains(paid), qPrintable(explanation));
}

QTEST_GUILESS_MAIN(TestGerarStoredAmounts)
#include "tst_gerarstoredamounts.moc"
