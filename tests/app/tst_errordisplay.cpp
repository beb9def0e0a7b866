// The default error display: where its period goes, and the box it shows.
#include "ModalWatcher.h"
#include "app/AppTitle.h"
#include "app/ErrorDisplay.h"

#include <QTest>

// Checks the text rule alone through withFinalPeriod(), then the whole path through
// showErrorDisplay(), where ModalWatcher records the message box so that its properties can be
// compared afterwards.
class TestErrorDisplay : public QObject {
    Q_OBJECT

private slots:
    void finalPeriod_data();
    void finalPeriod();
    void shownInOneCriticalBox_data();
    void shownInOneCriticalBox();
};

void TestErrorDisplay::finalPeriod_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");

    // clang-format off
    QTest::newRow("empty stays empty") << "" << "";
    QTest::newRow("letter gets a period") << "Unable to write to /x/ERP.INI" << "Unable to write to /x/ERP.INI.";
    QTest::newRow("period kept single") << "Fim." << "Fim.";
    QTest::newRow("blank sorts before the period") << "Fim " << "Fim ";
    QTest::newRow("exclamation sorts before") << "Fim!" << "Fim!";
    QTest::newRow("comma sorts before") << "Fim," << "Fim,";
    // The rule compares the last character with the period by character code. The hyphen (0x2D)
    // comes just before the period (0x2E) and adds nothing; the slash (0x2F) comes just after and
    // gets one. These two rows pin the boundary.
    QTest::newRow("hyphen sorts before") << "Fim-" << "Fim-";
    QTest::newRow("closing parenthesis sorts before") << "(x)" << "(x)";
    QTest::newRow("quote sorts before") << "'x'" << "'x'";
    QTest::newRow("line break sorts before") << "Fim\n" << "Fim\n";
    QTest::newRow("slash sorts after") << "a/" << "a/.";
    QTest::newRow("digit sorts after") << "erro 1045" << "erro 1045.";
    // Ending a sentence does not matter, only the order: "?" is 0x3F, above the period, so it gets
    // one, while "!" (0x21) does not.
    QTest::newRow("question mark sorts after") << "Fim?" << "Fim?.";
    QTest::newRow("accented letter sorts after") << "geração" << "geração.";
    // clang-format on
}

void TestErrorDisplay::finalPeriod() {
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(withFinalPeriod(message), shown);
}

void TestErrorDisplay::shownInOneCriticalBox_data() {
    QTest::addColumn<bool>("withParent");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    // clang-format off
    QTest::newRow("no window yet")
        << false << "'abc' is not a valid floating point value" << "'abc' is not a valid floating point value.";
    // The message ends in a quote mark, which sorts before the period, so it is shown unchanged,
    // tags and ampersand included.
    QTest::newRow("over the window, markup shown as written")
        << true << "You have an error near '<b>x</b> & y'" << "You have an error near '<b>x</b> & y'";
    // clang-format on
}

void TestErrorDisplay::shownInOneCriticalBox() {
    QFETCH(bool, withParent);
    QFETCH(QString, message);
    QFETCH(QString, shown);

    QWidget window;
    if (withParent)
        window.show();
    // Must exist before the call, since its record is read as soon as showErrorDisplay() returns.
    ModalWatcher watcher;
    showErrorDisplay(withParent ? &window : nullptr, message);

    QCOMPARE(watcher.boxes.size(), 1);
    const ModalWatcher::Box box = watcher.boxes.first();
    QCOMPARE(box.title, AppTitle);
    // The title is also compared with the literal, trailing blank included, so that an edit to
    // AppTitle itself fails here.
    QCOMPARE(box.title, QStringLiteral("Quarvel Automatico "));
    QCOMPARE(box.text, shown);
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(box.textFormat, Qt::PlainText);
    QVERIFY(box.modal);
    // Without a parent the box must still appear, as for an error raised before there is a window.
    QCOMPARE(box.parent, withParent ? &window : nullptr);
}

QTEST_MAIN(TestErrorDisplay)
#include "tst_errordisplay.moc"
