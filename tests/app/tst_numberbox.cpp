// The whole-number boxes: the keys and pastes they take, the value and settings text they
// give, and the zero shown for an empty box.
#include "app/NumberBox.h"
#include "core/Errors.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <limits>

namespace {

// The bounding box of the dark pixels inside the frame of a rendered box: where its text is.
QRect inkRect(QWidget& box) {
    // The box is drawn into an image without the screen, so it needs no shown window; its frame is
    // drawn along with it.
    const QImage image = box.grab().toImage();
    QRect ink;
    // Two pixels are skipped on each side so that a dark frame does not count as text.
    for (int y = 2; y < image.height() - 2; ++y) {
        for (int x = 2; x < image.width() - 2; ++x) {
            // Grey runs from 0 to 255: only the darker half counts, so a light background and the
            // pale edges of smoothed digits stay out. The first pixel found turns the null
            // rectangle into a 1 by 1 one, and each further pixel widens it.
            if (qGray(image.pixel(x, y)) < 128)
                ink |= QRect(x, y, 1, 1);
        }
    }
    // With no dark pixel the rectangle stays null: isEmpty() is true and the width is 0, which the
    // callers use to tell an empty drawing.
    return ink;
}

} // namespace

// Each `_data` slot fills the rows for the slot of the same name, which runs once per row. Every
// run builds its own box, so no row depends on the content another left behind.
class TestNumberBox : public QObject {
    Q_OBJECT

private slots:

    void typedKeys_data();
    void typedKeys();
    void typingOverSelection();
    void paste_data();
    void paste();
    void rangeKeptWhileEditing_data();
    void rangeKeptWhileEditing();

    void valueAndSettingsText_data();
    void valueAndSettingsText();
    void unreadableTextIsZero_data();
    void unreadableTextIsZero();
    void setTextFromSettings_data();
    void setTextFromSettings();
    void setTextFromSettingsFailureKeepsContent();

    void zeroShownWhileNotEdited();
    void leavingSettlesTypedText_data();
    void leavingSettlesTypedText();
};

// The keys arrive one by one, so a refused key is dropped alone and the later ones still go in:
// "1a2B" leaves 12. A paste is judged whole instead (see paste_data).
void TestNumberBox::typedKeys_data() {
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("expected");

    // clang-format off
    QTest::newRow("digits taken") << "" << 0 << "1234567890" << "1234567890";
    QTest::newRow("letters refused") << "" << 0 << "1a2B" << "12";
    QTest::newRow("comma refused") << "" << 0 << "1,5" << "15";
    QTest::newRow("point refused") << "" << 0 << "1.5" << "15";
    QTest::newRow("blank refused") << "" << 0 << "1 2" << "12";
    QTest::newRow("plus refused") << "" << 0 << "+1" << "1";
    QTest::newRow("minus at the start taken") << "" << 0 << "-12" << "-12";
    QTest::newRow("minus after a digit refused") << "" << 0 << "1-2" << "12";
    QTest::newRow("second minus refused") << "" << 0 << "--1" << "-1";
    QTest::newRow("minus in front of digits taken") << "25" << 0 << "-" << "-25";
    QTest::newRow("minus in the middle refused") << "25" << 1 << "-" << "25";
    // The digit would land before the sign and make "3-5".
    QTest::newRow("digit before the minus refused") << "-5" << 0 << "3" << "-5";
    // The cursor stands at the end of the 18 digits. The 8 would make 9223372036854775808, one
    // more than a qint64 holds, and is dropped; the 7 makes exactly the largest value; the 9 would
    // add a twentieth digit and is dropped too.
    QTest::newRow("digit beyond the largest refused") << "922337203685477580" << 18 << "879" << "9223372036854775807";
    // clang-format on
}

void TestNumberBox::typedKeys() {
    QFETCH(QString, start);
    QFETCH(int, cursor);
    QFETCH(QString, keys);
    QFETCH(QString, expected);

    NumberBox box;
    box.setText(start);
    // This has to follow setText(), which moves the cursor to the end.
    box.setCursorPosition(cursor);
    QTest::keyClicks(&box, keys);
    QCOMPARE(box.text(), expected);
}

void TestNumberBox::typingOverSelection() {
    NumberBox box;
    box.setText("123");
    box.selectAll();
    // The key is judged by the text it would leave, with the selection gone. Judged against the
    // old "123", a minus at the end would be refused.
    QTest::keyClicks(&box, "-");
    QCOMPARE(box.text(), QString("-"));

    box.setText("123");
    box.setSelection(0, 1);
    // A refused key must leave the selection alone as well as the text. The 9 typed next shows it:
    // it replaces the selected 1 and gives 923, where a lost selection would give 1923 and a
    // deleted one 923 only after the text had already shrunk to 23.
    QTest::keyClicks(&box, "x");
    QCOMPARE(box.text(), QString("123"));
    QTest::keyClicks(&box, "9");
    QCOMPARE(box.text(), QString("923"));
}

void TestNumberBox::paste_data() {
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("expected");

    // clang-format off
    QTest::newRow("digits taken") << "1" << "234" << "1234";
    QTest::newRow("negative number into an empty box") << "" << "-42" << "-42";
    QTest::newRow("letters refused whole") << "1" << "2a3" << "1";
    QTest::newRow("decimal refused") << "" << "2,5" << "";
    // A point is understood only when the text comes in through setTextFromSettings(), where
    // "1.000" is 1000; an edit refuses it.
    QTest::newRow("grouped number refused") << "" << "1.234" << "";
    QTest::newRow("minus after digits refused") << "7" << "-1" << "7";
    QTest::newRow("beyond the largest refused") << "" << "9223372036854775808" << "";
    // clang-format on
}

void TestNumberBox::paste() {
    QFETCH(QString, start);
    QFETCH(QString, pasted);
    QFETCH(QString, expected);

    NumberBox box;
    box.setText(start);
    // The cursor goes to the end with nothing selected, so the paste is appended: "1" and "234"
    // give 1234.
    box.end(false);
    QApplication::clipboard()->setText(pasted);
    box.paste();
    QCOMPARE(box.text(), expected);
}

void TestNumberBox::rangeKeptWhileEditing_data() {
    QTest::addColumn<QString>("start"); // set as the settings set it, unchecked
    QTest::addColumn<int>("cursor");
    QTest::addColumn<int>("backspaces"); // pressed first
    QTest::addColumn<QString>("keys");   // then typed, or pasted whole when `paste`
    QTest::addColumn<bool>("paste");
    QTest::addColumn<QString>("expected");

    // clang-format off
    QTest::newRow("the top taken") << "214748364" << 9 << 0 << "7" << false << "2147483647";
    QTest::newRow("one past the top refused") << "214748364" << 9 << 0 << "8" << false << "214748364";
    // The whole resulting text counts, not just its length or its end: 3 in front of 147483648
    // makes 3147483648.
    QTest::newRow("a digit in front past the top refused") << "147483648" << 0 << 0 << "3" << false << "147483648";
    // The bottom lies one further from zero than the top, so the 8 refused above is taken here.
    QTest::newRow("the bottom taken") << "-214748364" << 10 << 0 << "8" << false << "-2147483648";
    QTest::newRow("one below the bottom refused") << "-214748364" << 10 << 0 << "9" << false << "-214748364";
    QTest::newRow("pasted past the top refused") << "" << 0 << 0 << "2147483648" << true << "";
    QTest::newRow("pasted at the top taken") << "" << 0 << 0 << "2147483647" << true << "2147483647";
    // The first Backspace leaves 2147483648, still past the top, and must be taken all the same;
    // the second leaves 214748364, and the 7 then reaches the top.
    QTest::newRow("loaded past the top, edited back") << "21474836480" << 11 << 2 << "7" << false << "2147483647";
    // The value was outside before the key, so the range does not hold this edit back.
    QTest::newRow("loaded past the top, a digit taken") << "2147483648" << 10 << 0 << "0" << false << "21474836480";
    // clang-format on
}

// A box with a range (the company and user codes, which INT columns hold) never lets an edit
// take its value out of it, and lets a value loaded from outside be edited back.
void TestNumberBox::rangeKeptWhileEditing() {
    QFETCH(QString, start);
    QFETCH(int, cursor);
    QFETCH(int, backspaces);
    QFETCH(QString, keys);
    QFETCH(bool, paste);
    QFETCH(QString, expected);

    NumberBox box;
    box.setRange(-2147483648LL, 2147483647LL);
    box.setText(start);
    // Setting the text must neither clip nor refuse it; otherwise the rows loaded past the top
    // would not start outside the range.
    QCOMPARE(box.text(), start);
    box.setCursorPosition(cursor);
    for (int i = 0; i < backspaces; ++i)
        QTest::keyClick(&box, Qt::Key_Backspace);
    if (paste) {
        QApplication::clipboard()->setText(keys);
        box.paste();
    } else {
        QTest::keyClicks(&box, keys);
    }
    QCOMPARE(box.text(), expected);
}

void TestNumberBox::valueAndSettingsText_data() {
    QTest::addColumn<qint64>("value");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("settingsText");

    // clang-format off
    QTest::newRow("zero leaves the text empty") << qint64(0) << "" << "";
    QTest::newRow("positive") << qint64(37) << "37" << "37";
    QTest::newRow("negative") << qint64(-5) << "-5" << "-5";
    QTest::newRow("no grouping") << qint64(1234567) << "1234567" << "1234567";
    // A detour through a double would lose this value: the nearest double is 9223372036854775808.
    QTest::newRow("largest") << std::numeric_limits<qint64>::max() << "9223372036854775807" << "9223372036854775807";
    // clang-format on
}

void TestNumberBox::valueAndSettingsText() {
    QFETCH(qint64, value);
    QFETCH(QString, text);
    QFETCH(QString, settingsText);

    NumberBox box;
    // A new box is already empty, so without the 99 the zero row would pass even if setValue(0)
    // did nothing.
    box.setValue(99);
    box.setValue(value);
    QCOMPARE(box.text(), text);
    QCOMPARE(box.value(), value);
    QCOMPARE(box.settingsText(), settingsText);
}

void TestNumberBox::unreadableTextIsZero_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << "";
    QTest::newRow("minus only") << "-";
    // setText() goes round the check on typed keys, so the box can hold these twenty digits. They
    // read as 0, not as the largest value.
    QTest::newRow("beyond the largest, set by the program") << "99999999999999999999";
}

void TestNumberBox::unreadableTextIsZero() {
    QFETCH(QString, text);
    NumberBox box;
    box.setText(text);
    QCOMPARE(box.value(), qint64(0));
    QCOMPARE(box.settingsText(), QString());
}

void TestNumberBox::setTextFromSettings_data() {
    QTest::addColumn<QString>("settings");
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("value");

    // clang-format off
    QTest::newRow("plain") << "37" << "37" << qint64(37);
    // The comma is the decimal sign and halves go away from zero: 2,5 gives 3, where rounding to
    // even would give 2. The box holds the rounded text from the start, not the fraction.
    QTest::newRow("fraction rounded at once") << "2,5" << "3" << qint64(3);
    QTest::newRow("negative fraction rounded away from zero") << "-2,5" << "-3" << qint64(-3);
    QTest::newRow("grouped") << "1.000" << "1000" << qint64(1000);
    QTest::newRow("empty value is zero") << "" << "" << qint64(0);
    QTest::newRow("zero") << "0" << "" << qint64(0);
    // clang-format on
}

void TestNumberBox::setTextFromSettings() {
    QFETCH(QString, settings);
    QFETCH(QString, text);
    QFETCH(qint64, value);

    NumberBox box;
    // The box starts with content so that the rows for an empty text and for "0" show it being
    // cleared.
    box.setValue(1);
    box.setTextFromSettings(settings);
    QCOMPARE(box.text(), text);
    QCOMPARE(box.value(), value);
}

void TestNumberBox::setTextFromSettingsFailureKeepsContent() {
    NumberBox box;
    box.setValue(37);
    try {
        // The message shows the text as it stands when reading fails: the outer blanks and the
        // point are gone, and the two commas that are left make it unreadable.
        box.setTextFromSettings(" 1.2,3,4 ");
        QFAIL("no error raised");
    } catch (const AppError& error) {
        QCOMPARE(error.message(), QString("'12,3,4' is not a valid floating point value"));
    }
    // The text has to be read completely before the box is changed, or a failure would lose the
    // 37.
    QCOMPARE(box.text(), QString("37"));
    QCOMPARE(box.value(), qint64(37));
}

void TestNumberBox::zeroShownWhileNotEdited() {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* zero = new NumberBox;
    auto* typedZero = new NumberBox;
    auto* other = new QLineEdit;
    layout->addWidget(zero);
    layout->addWidget(typedZero);
    layout->addWidget(other);
    // Text set by the program stays "0" in a box nobody edits, which gives a real digit to measure
    // the drawn zero against.
    typedZero->setText("0");
    window.show();
    window.activateWindow();
    // Only a box in an active window gets the keyboard focus, which the steps below move about.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    other->setFocus();
    QApplication::processEvents();

    // Not being edited, the empty box shows a zero of the same size as a typed one, at the
    // right, though its text stays empty.
    QCOMPARE(zero->text(), QString());
    const QRect zeroInk = inkRect(*zero);
    const QRect typedInk = inkRect(*typedZero);
    // The reference is checked first: two empty rectangles would pass the size comparisons.
    QVERIFY(!typedInk.isEmpty());
    QVERIFY2(!zeroInk.isEmpty(), "the empty box shows nothing");
    QVERIFY(qAbs(zeroInk.width() - typedInk.width()) <= 1);
    QVERIFY(qAbs(zeroInk.height() - typedInk.height()) <= 1);
    QVERIFY(qAbs(zeroInk.right() - typedInk.right()) <= 3);
    // The comparisons alone would also pass if both boxes drew at the left.
    QVERIFY(zeroInk.left() > zero->width() / 2);

    // Being edited, it is empty: nothing wider than the cursor is drawn.
    zero->setFocus();
    QApplication::processEvents();
    QVERIFY(zero->hasFocus());
    // The cursor blinks, so the width may be that of the cursor or 0.
    QVERIFY(inkRect(*zero).width() <= 2);
    QCOMPARE(zero->text(), QString());

    // Left again, the zero is back.
    other->setFocus();
    QApplication::processEvents();
    QCOMPARE(inkRect(*zero), zeroInk);
}

// Settling happens on leaving because text such as "-" or "00" has to be allowed on the way to a
// number. Any text worth 0 ends up empty, the same form setValue(0) gives.
void TestNumberBox::leavingSettlesTypedText_data() {
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("settled");

    // clang-format off
    QTest::newRow("minus alone becomes the empty zero") << "-" << "";
    QTest::newRow("zeros become the empty zero") << "000" << "";
    QTest::newRow("negative zero becomes the empty zero") << "-0" << "";
    QTest::newRow("leading zeros dropped") << "007" << "7";
    QTest::newRow("negative leading zeros dropped") << "-012" << "-12";
    QTest::newRow("plain number kept") << "120" << "120";
    // clang-format on
}

void TestNumberBox::leavingSettlesTypedText() {
    QFETCH(QString, keys);
    QFETCH(QString, settled);

    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* box = new NumberBox;
    auto* other = new QLineEdit;
    layout->addWidget(box);
    layout->addWidget(other);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    box->setFocus();
    QApplication::processEvents();
    QTest::keyClicks(box, keys);
    // While the box has the focus the text stays as typed, zeros included. This also proves that
    // the keys arrived, without which the rows settling to an empty text would pass for nothing.
    QCOMPARE(box->text(), keys);

    other->setFocus();
    QApplication::processEvents();
    QCOMPARE(box->text(), settled);
}

// Widgets and the clipboard need an application object, which this main creates before it runs the
// slots.
QTEST_MAIN(TestNumberBox)
#include "tst_numberbox.moc"
