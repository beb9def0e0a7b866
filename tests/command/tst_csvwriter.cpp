// The CSV file: its columns are the record's, each once; a record's line in the form the
// spreadsheet reads; and the target replaced only by a commit, never by a half-written file.
#include "command/CsvWriter.h"
#include "statements/CommissionColumns.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// An unreadable or missing file gives the marker text, so a comparison that fails on it shows "<no
// file>" rather than an empty array.
QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<no file>");
}

// A short write counts as failure too. The file is closed when the local QFile goes out of scope,
// so the bytes are on the path before the caller goes on.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The values are picked to expose formatting slips: 0.1 + 0.2 is not exactly 0.3 in a double, and
// the two dates differ, with days above 12 so that day and month cannot be swapped unseen. Status
// and previsao are not set here, yet the expected line ends in A;S.
CommissionRecord sample() {
    CommissionRecord r;
    r.empresa = 1;
    r.usuario = 37;
    r.data = QDate(2024, 3, 20);
    r.dataMovimento = QDate(2024, 3, 15);
    r.movimento = 1001;
    r.tipo = QStringLiteral("PEDIDO");
    r.cliente = 12;
    r.valor = 0.1 + 0.2;
    r.comissao = 25.5;
    r.percentual = 5;
    r.nivel = 2;
    return r;
}

// The line opens with the UTF-8 byte order mark. A hex escape takes in every hex digit after it,
// so \xBF ends here only because "m" is not one; a first column starting with a digit or a to f
// would need the literal split.
const QByteArray Header = "\xEF\xBB\xBFmovimento;tipo;nivel;cliente;valor;percentual;comissao;data;data_movimento;"
                          "empresa;usuario;status;previsao\r\n";
} // namespace

class TestCsvWriter : public QObject {
    Q_OBJECT

private slots:
    void everyColumnOnce();
    void replacedOnlyOnCommit_data();
    void replacedOnlyOnCommit();
    void unwritable_data();
    void unwritable();
};

void TestCsvWriter::everyColumnOnce() {
    // Both lists are sorted because only membership matters here. Comparing lists rather than sets
    // keeps duplicates, so a repeated column fails as a missing one does.
    QStringList names = CsvWriter::columnNames();
    names.sort();
    QStringList columns;
    for (const CommissionColumn& column : commissionColumns())
        columns << column.name;
    columns.sort();
    QCOMPARE(names, columns);
}

void TestCsvWriter::replacedOnlyOnCommit_data() {
    QTest::addColumn<QString>("end"); // "commit", "discard", or "none": the writer just goes away, as in a crash
    QTest::addColumn<bool>("replaced");

    QTest::newRow("committed") << "commit" << true;
    QTest::newRow("discarded") << "discard" << false;
    QTest::newRow("never committed") << "none" << false;
}

void TestCsvWriter::replacedOnlyOnCommit() {
    QFETCH(QString, end);
    QFETCH(bool, replaced);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("comissoes.csv"));
    QVERIFY(writeFile(path, "the previous run's file\r\n"));
    {
        // The inner scope destroys the writer before the target is read again; in the "none" row
        // that destruction is the only end the writer gets.
        CsvWriter csv(path);
        QString error;
        QVERIFY2(csv.open(error), qPrintable(error));
        csv.write(sample());
        csv.writeNote(QStringLiteral("A geração parou aqui: \"x\"; y"));
        QCOMPARE(contents(path), QByteArray("the previous run's file\r\n"));
        if (end == QLatin1String("commit"))
            QVERIFY2(csv.commit(error), qPrintable(error));
        else if (end == QLatin1String("discard"))
            csv.discard();
    }
    // The decimal point becomes a comma, and 5.0 is written as 5. The note holds quotes and a
    // semicolon, so it is quoted whole and "x" becomes ""x"".
    const QByteArray written = Header + "1001;PEDIDO;2;12;0,30000000000000004;5;25,5;20/03/2024;15/03/2024;1;37;A;S\r\n"
                                        "\"A geração parou aqui: \"\"x\"\"; y\"\r\n";
    QCOMPARE(contents(path), replaced ? written : QByteArray("the previous run's file\r\n"));
    // Nothing is left beside the target.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("comissoes.csv")});
}

void TestCsvWriter::unwritable_data() {
    QTest::addColumn<QString>("target");      // under the test's folder
    QTest::addColumn<bool>("folderAtCommit"); // the target becomes a folder while the file is written
    QTest::addColumn<QString>("message");     // the error's start; %PATH% the target

    QTest::newRow("folder that does not exist")
        << "nao/existe.csv" << false << "não foi possível criar o arquivo CSV %PATH%: ";
    QTest::newRow("target is a folder") << "pasta" << false << "não foi possível criar o arquivo CSV %PATH%: ";
    QTest::newRow("target turned into a folder") << "depois.csv" << true << "falha ao gravar o arquivo CSV %PATH%: ";
}

void TestCsvWriter::unwritable() {
    QFETCH(QString, target);
    QFETCH(bool, folderAtCommit);
    QFETCH(QString, message);

    QTemporaryDir dir;
    const QString path = dir.filePath(target);
    if (target == QLatin1String("pasta"))
        QVERIFY(QDir(dir.path()).mkdir(target));
    message.replace(QStringLiteral("%PATH%"), path);
    CsvWriter csv(path);
    QString error;
    bool written = csv.open(error);
    if (written) {
        csv.write(sample());
        // This mkdir can succeed only while nothing exists under the target name, so it also shows
        // that open and write have not created the target yet.
        if (folderAtCommit)
            QVERIFY(QDir(dir.path()).mkdir(target));
        written = csv.commit(error);
    }
    QVERIFY(!written);
    // The size check requires a reason after the fixed prefix.
    QVERIFY2(error.startsWith(message) && error.size() > message.size(), qPrintable(error));
}

QTEST_GUILESS_MAIN(TestCsvWriter)
#include "tst_csvwriter.moc"
