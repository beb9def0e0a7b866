// The run log file: a new file's byte-order mark, CRLF line ends, the cap with one older
// file kept, a folder that cannot be written, and the password scrubbed from the server's
// messages in every entry while the program's own lines are left whole. And the period in
// the words of the log, the report and the explanation.
#include "runlog/PasswordScrub.h"
#include "runlog/RunEntry.h"
#include "runlog/RunFigures.h"
#include "runlog/RunLog.h"

#include "run/FailedMember.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Reads without the text flag, so the mark and the CR bytes reach the comparison as they are on
// disk. A file that cannot be opened gives "<absent>", which a failed comparison shows apart from
// an empty file.
QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<absent>");
}
} // namespace

// Qt Test calls the slot with the _data suffix first and then runs its partner once per row. The
// tests share no state: each builds its own folder or summary.
class TestRunLog : public QObject {
    Q_OBJECT

private slots:
    void newFileHasMarkAndCrlf();
    void capKeepsOneOlderFile();
    void unwritableFolderIsReportedNotThrown();
    void entryNeverHoldsThePassword();
    void ownTextsNeverMasked_data();
    void ownTextsNeverMasked();
    void passwordScrubbedFromText_data();
    void passwordScrubbedFromText();
    void periodInWords_data();
    void periodInWords();
    void passedOverListedUpToFifty_data();
    void passedOverListedUpToFifty();
};

void TestRunLog::newFileHasMarkAndCrlf() {
    QTemporaryDir dir;
    // The log is given the path of the INI file and puts its own file, under a fixed name, in the
    // same folder.
    const RunLog log(dir.filePath(QStringLiteral("ERP.INI")));
    QCOMPARE(log.path(), dir.filePath(QStringLiteral("QuarvelAutomatico.log")));
    QVERIFY(log.append(QStringLiteral("um\ndois ção\n")));
    // This entry already ends in CRLF and must not come out as CR CR LF; the one before has bare
    // line feeds, which gain a CR. The second append must not write the mark again.
    QVERIFY(log.append(QStringLiteral("três\r\n")));
    // A hex escape takes in every hex digit that follows it, so text joined straight to \xBF must
    // not begin with 0-9 or a-f. "um" is fine here, as are "quarta" and "segunda" in the cap test.
    QCOMPARE(contents(log.path()), QByteArray("\xEF\xBB\xBFum\r\ndois ") + QStringLiteral("ção").toUtf8() +
                                       QByteArray("\r\n") + QStringLiteral("três").toUtf8() + QByteArray("\r\n"));
}

void TestRunLog::capKeepsOneOlderFile() {
    QTemporaryDir dir;
    // The cap counts bytes as written, with the 3 of the mark and the 2 of each CRLF.
    const RunLog log(dir.filePath(QStringLiteral("ERP.INI")), 30);
    QVERIFY(log.append(QStringLiteral("primeira entrada\n"))); // 3 + 18 bytes
    QVERIFY(log.append(QStringLiteral("segunda entrada\n")));  // would pass 30: starts anew
    QVERIFY(log.append(QStringLiteral("terceira\n")));         // 3 + 17 + 10 = 30: fits
    // 30 + 8 bytes would pass the cap, so the log starts anew a second time. The file holding
    // "segunda" and "terceira" becomes the older one and displaces the one with "primeira", which
    // is gone.
    QVERIFY(log.append(QStringLiteral("quarta\n")));
    QCOMPARE(contents(log.path()), QByteArray("\xEF\xBB\xBFquarta\r\n"));
    QCOMPARE(contents(log.olderPath()), QByteArray("\xEF\xBB\xBFsegunda entrada\r\nterceira\r\n"));
    // Counts the files in the folder, so a third generation or a leftover under another name would
    // fail here.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 2);
}

void TestRunLog::unwritableFolderIsReportedNotThrown() {
    QTemporaryDir dir;
    // The folder nao/existe is never created, and append must not create it: it returns false, for
    // plain text and for a whole run entry alike.
    const RunLog log(dir.filePath(QStringLiteral("nao/existe/ERP.INI")));
    QVERIFY(!log.append(QStringLiteral("entrada\n")));
    RunSummary summary;
    QVERIFY(!log.append(summary, RunContext()));
}

void TestRunLog::entryNeverHoldsThePassword() {
    RunSummary summary;
    summary.runStarted(QDate(2024, 2, 5), 3);
    summary.checkFailed(QStringLiteral("Erro na consulta SQL. ERRO: senha s3gr3d0 recusada"), {});
    // The password sits in two places of the summary, a failed check's message and the reason the
    // run ended, and both must be masked.
    summary.runFailed(QStringLiteral("Access denied: s3gr3d0"));
    summary.finish();
    const QString entry =
        runLogEntry(summary, {RunStarter::Timer, QStringLiteral("h"), QStringLiteral("3306"), QStringLiteral("erp"),
                              QStringLiteral("dumo"), QStringLiteral("s3gr3d0")});
    // An empty entry would pass this check too; the ones below prove that the messages are still
    // there with only the password replaced.
    QVERIFY(!entry.contains(QStringLiteral("s3gr3d0")));
    QVERIFY(entry.contains(QStringLiteral("  - Erro na consulta SQL. ERRO: senha ******** recusada\n")));
    QVERIFY(entry.contains(QStringLiteral("Iniciada por: temporizador da janela\n")));
    QVERIFY(entry.contains(QStringLiteral("Período: desde 05/02/2024\nTipo de movimento: 3\n")));
    QVERIFY(entry.contains(
        QStringLiteral("Resultado: um comando SQL falhou e encerrou a geração: Access denied: ********\n")));
}

// Each password here equals something the entry prints by itself: a digit of the times and counts,
// the year of the dates, or one of the connection's values.
void TestRunLog::ownTextsNeverMasked_data() {
    QTest::addColumn<QString>("password");

    QTest::newRow("a one-digit password") << "1";
    QTest::newRow("the year") << "2024";
    QTest::newRow("the database's name") << "erp_loja";
    QTest::newRow("the user's name") << "dumo";
    QTest::newRow("the port") << "3306";
    QTest::newRow("the host") << "10.0.0.5";
}

// A password that is also one of the program's own texts leaves them whole; only the server's
// message is masked, and only when the password is long enough to mean anything.
void TestRunLog::ownTextsNeverMasked() {
    QFETCH(QString, password);

    RunSummary summary;
    summary.runStarted(QDate(2024, 2, 1), 3);
    summary.ordersSelected(1);
    summary.orderWalked(3306, true);
    // The password ends the message, so the expected line further down can be put together from
    // the same words plus either the password or its mask.
    summary.removalFailed(QStringLiteral("Erro na consulta SQL. ERRO: recusada ") + password, {});
    summary.runCompleted();
    summary.finish();
    // Times whose digits hold the short passwords.
    summary.startedAt = QDateTime(QDate(2024, 2, 5), QTime(11, 1, 3));
    // Both times are set by hand after the last call that records anything, so the entry shows
    // exactly these.
    summary.endedAt = QDateTime(QDate(2024, 2, 5), QTime(11, 21, 33));
    const QString entry = runLogEntry(summary, {RunStarter::Button, QStringLiteral("10.0.0.5"), QStringLiteral("3306"),
                                                QStringLiteral("erp_loja"), QStringLiteral("dumo"), password});
    QVERIFY2(entry.contains(QStringLiteral("Início: 05/02/2024 11:01:03\nFim: 05/02/2024 11:21:33\n")),
             qPrintable(entry));
    QVERIFY2(entry.contains(QStringLiteral("Servidor: 10.0.0.5, porta 3306, banco erp_loja, usuário dumo\n")),
             qPrintable(entry));
    QVERIFY2(entry.contains(QStringLiteral("Período: desde 01/02/2024\nTipo de movimento: 3\n")), qPrintable(entry));
    QVERIFY2(entry.contains(QStringLiteral("Pedidos: 1 selecionados, 1 com valor líquido positivo")),
             qPrintable(entry));
    // Of the rows only "1" is shorter than 4 characters and stays readable in the server's
    // message. "2024", "3306" and "dumo", at exactly 4, are already masked.
    const QString removal = password.size() < 4 ? password : QStringLiteral("********");
    QVERIFY2(entry.contains(QStringLiteral("  - Erro na consulta SQL. ERRO: recusada ") + removal + u'\n'),
             qPrintable(entry));
}

void TestRunLog::passwordScrubbedFromText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("password");
    // The mask is always eight asterisks, whatever the password's length, so it does not give the
    // length away.
    QTest::addColumn<QString>("expected");
    // clang-format off
    QTest::newRow("every occurrence") << "abcd x abcd" << "abcd" << "******** x ********";
    // An empty string matches at every position of a text, so it has to be left out of the
    // replacing altogether.
    QTest::newRow("no password") << "texto" << "" << "texto";
    // The blanks count towards the length: trimmed, " abc " would have 3 characters and be left
    // alone. They are also replaced along with the letters, so none remains inside the brackets.
    QTest::newRow("blanks are part of it") << "[ abc ]" << " abc " << "[********]";
    QTest::newRow("4 characters: masked") << "usuario 2026 negado" << "2026" << "usuario ******** negado";
    QTest::newRow("3 characters: left, it would mask at random") << "ab x ab" << "ab" << "ab x ab";
    QTest::newRow("1 character: left") << "Access denied (11)" << "1" << "Access denied (11)";
    // clang-format on
}

void TestRunLog::passwordScrubbedFromText() {
    QFETCH(QString, text);
    QFETCH(QString, password);
    QFETCH(QString, expected);
    QCOMPARE(scrubPassword(text, password), expected);
}

void TestRunLog::periodInWords_data() {
    QTest::addColumn<QDate>("since");
    QTest::addColumn<int>("words");
    QTest::addColumn<QString>("expected");
    // A default QDate is null, which stands for a run without a base date: the period is then the
    // server's current month.
    const QDate month;
    const QDate date(2021, 2, 5);
    // clang-format off
    QTest::newRow("current month, caption")       << month << int(PeriodWords::Caption)      << "mês corrente do servidor";
    QTest::newRow("current month, closed orders") << month << int(PeriodWords::ClosedOrders) << "pedidos encerrados no mês corrente do servidor";
    QTest::newRow("current month, outside")       << month << int(PeriodWords::Outside)      << "o mês corrente do servidor";
    QTest::newRow("base date, caption")           << date  << int(PeriodWords::Caption)      << "desde 05/02/2021";
    QTest::newRow("base date, closed orders")     << date  << int(PeriodWords::ClosedOrders) << "pedidos encerrados desde 05/02/2021";
    QTest::newRow("base date, outside")           << date  << int(PeriodWords::Outside)      << "encerrados desde 05/02/2021";
    // To QDate this is a valid date, so it is worded like any other base date and not taken for
    // the current month.
    QTest::newRow("not a date: since 30/12/1899") << QDate(1899, 12, 30) << int(PeriodWords::Caption) << "desde 30/12/1899";
    // clang-format on
}

// The log's "Período:" line and the explanation's header and its orders outside the period.
void TestRunLog::periodInWords() {
    QFETCH(QDate, since);
    QFETCH(int, words);
    QFETCH(QString, expected);
    QCOMPARE(periodText(since, PeriodWords(words)), expected);
}

void TestRunLog::passedOverListedUpToFifty_data() {
    QTest::addColumn<int>("members");
    QTest::newRow("none: no list") << 0;
    QTest::newRow("one") << 1;
    QTest::newRow("fifty: every one listed") << 50;
    QTest::newRow("fifty-three: three counted") << 53;
}

// The members whose failed check or removal left their open records as they were, one line
// each; a run where every check fails would list thousands: fifty, then how many more. A member
// met twice (a loop in its chain) is one member whose amounts stayed.
void TestRunLog::passedOverListedUpToFifty() {
    QFETCH(int, members);

    RunSummary summary;
    summary.runStarted(QDate(2024, 2, 1), 0);
    QStringList expected;
    for (int i = 1; i <= members; ++i) {
        const FailedMember member{1000 + i, i, QStringLiteral("PEDIDO")};
        // Each member fails twice, at the check and at the removal, yet is expected once: with 53
        // members there are 106 failures, a heading that says 53, fifty lines and "… e mais 3".
        summary.checkFailed(failureText(member, FailedStep::Check, QStringLiteral("x")), member);
        summary.removalFailed(failureText(member, FailedStep::Removal, QStringLiteral("x")), member);
        if (i <= 50)
            expected << QStringLiteral("  - pedido %1, membro %2 (PEDIDO)").arg(1000 + i).arg(i);
    }
    if (members > 50)
        expected << QStringLiteral("  … e mais %1").arg(members - 50);
    summary.runCompleted();
    summary.finish();

    const QStringList lines = runFigureLines(summary, QString());
    const QString heading =
        QStringLiteral("Membros passados por uma falha, com os registros abertos como estavam: %1").arg(members);
    const qsizetype at = lines.indexOf(heading);
    // With no failed member even a heading with a zero is wrong, so the search is for its words
    // without the number.
    if (members == 0) {
        QVERIFY2(!lines.join(u'\n').contains(QStringLiteral("Membros passados por uma falha")),
                 qPrintable(lines.join(u'\n')));
        return;
    }
    // indexOf gives -1 when the heading is missing; stopping here keeps the checks below from
    // comparing lines at meaningless positions.
    QVERIFY2(at >= 0, qPrintable(lines.join(u'\n')));
    // Right after the failures it comes from, and nothing else indented after it.
    QCOMPARE(lines.value(at - 1), QStringLiteral("  - Pedido %1, membro %2 (PEDIDO): a remoção dos registros abertos "
                                                 "falhou: x")
                                      .arg(1000 + members)
                                      .arg(members));
    // mid stops at the end of the list, so a report that is too short fails the comparison instead
    // of reading past it.
    QCOMPARE(lines.mid(at + 1, expected.size()), expected);
    // value gives an empty string past the end, so this also holds when the list closes the
    // report. An extra member line would begin with a blank and fail.
    QVERIFY(!lines.value(at + 1 + expected.size()).startsWith(u' '));
}

// The tests need no window, so the main made here sets up a QCoreApplication. The moc file is
// included below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestRunLog)
#include "tst_runlog.moc"
