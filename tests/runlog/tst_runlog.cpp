// The run log file: a new file's byte-order mark, CRLF line ends, the cap with one older
// file kept, a folder that cannot be written, and the password scrubbed from every entry.
#include "PasswordScrub.h"
#include "RunEntry.h"
#include "RunLog.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {
QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<absent>");
}
} // namespace

class TestRunLog : public QObject {
    Q_OBJECT

private slots:
    void newFileHasMarkAndCrlf();
    void capKeepsOneOlderFile();
    void unwritableFolderIsReportedNotThrown();
    void entryNeverHoldsThePassword();
    void scrub_data();
    void scrub();
};

void TestRunLog::newFileHasMarkAndCrlf() {
    QTemporaryDir dir;
    const RunLog log(dir.filePath(QStringLiteral("ERP.INI")));
    QCOMPARE(log.path(), dir.filePath(QStringLiteral("QuarvelAutomatico.log")));
    QVERIFY(log.append(QStringLiteral("um\ndois ção\n")));
    QVERIFY(log.append(QStringLiteral("três\r\n")));
    QCOMPARE(contents(log.path()), QByteArray("\xEF\xBB\xBFum\r\ndois ") + QStringLiteral("ção").toUtf8() +
                                       QByteArray("\r\n") + QStringLiteral("três").toUtf8() + QByteArray("\r\n"));
}

void TestRunLog::capKeepsOneOlderFile() {
    QTemporaryDir dir;
    const RunLog log(dir.filePath(QStringLiteral("ERP.INI")), 30);
    QVERIFY(log.append(QStringLiteral("primeira entrada\n"))); // 3 + 18 bytes
    QVERIFY(log.append(QStringLiteral("segunda entrada\n")));  // would pass 30: starts anew
    QVERIFY(log.append(QStringLiteral("terceira\n")));         // 3 + 17 + 10 = 30: fits
    QVERIFY(log.append(QStringLiteral("quarta\n")));
    QCOMPARE(contents(log.path()), QByteArray("\xEF\xBB\xBFquarta\r\n"));
    QCOMPARE(contents(log.olderPath()), QByteArray("\xEF\xBB\xBFsegunda entrada\r\nterceira\r\n"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 2);
}

void TestRunLog::unwritableFolderIsReportedNotThrown() {
    QTemporaryDir dir;
    const RunLog log(dir.filePath(QStringLiteral("nao/existe/ERP.INI")));
    QVERIFY(!log.append(QStringLiteral("entrada\n")));
    RunSummary summary;
    QVERIFY(!log.append(summary, RunContext()));
}

void TestRunLog::entryNeverHoldsThePassword() {
    RunSummary summary;
    summary.runStarted(QDate(2024, 2, 5), 3);
    summary.checkFailed(QStringLiteral("Erro na consulta SQL. ERRO: senha s3gr3d0 recusada"));
    summary.runFailed(QStringLiteral("Access denied: s3gr3d0"));
    summary.finish();
    const QString entry =
        runLogEntry(summary, {RunStarter::Timer, QStringLiteral("h"), QStringLiteral("3306"), QStringLiteral("erp"),
                              QStringLiteral("dumo"), QStringLiteral("s3gr3d0")});
    QVERIFY(!entry.contains(QStringLiteral("s3gr3d0")));
    QVERIFY(entry.contains(QStringLiteral("  - Erro na consulta SQL. ERRO: senha ******** recusada\n")));
    QVERIFY(entry.contains(QStringLiteral("Iniciada por: temporizador da janela\n")));
    QVERIFY(entry.contains(QStringLiteral("Período: desde 05/02/2024\nTipo de movimento: 3\n")));
    QVERIFY(entry.contains(
        QStringLiteral("Resultado: um comando SQL falhou e encerrou a geração: Access denied: ********\n")));
}

void TestRunLog::scrub_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("expected");
    // clang-format off
    QTest::newRow("every occurrence") << "ab x ab" << "ab" << "******** x ********";
    QTest::newRow("no password") << "texto" << "" << "texto";
    QTest::newRow("blanks are part of it") << "[ abc ]" << " abc " << "[********]";
    // clang-format on
}

void TestRunLog::scrub() {
    QFETCH(QString, text);
    QFETCH(QString, password);
    QFETCH(QString, expected);
    QCOMPARE(scrubPassword(text, password), expected);
}

QTEST_GUILESS_MAIN(TestRunLog)
#include "tst_runlog.moc"
