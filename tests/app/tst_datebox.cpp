// The base-date box: its blank text, the texts it takes as dates, the empty date, the
// complaint when it is left holding something that is not a date, and the calendar.
#include "app/DateBox.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Ten characters, the same length as a full dd/mm/yyyy text. The expected blank is spelled out
// here and blank() compares it with DateBox::BlankText, so a change to the box's constant fails a
// test instead of moving every expectation along with it.
const QString Blank = QStringLiteral("  /  /    ");

// A shown, active window holding a date box and a plain edit to move the focus to.
struct DateWindow {
    QWidget window;
    // Created without a parent; addWidget() in the constructor hands both widgets to `window`,
    // whose destruction deletes them.
    DateBox* box = new DateBox;
    QLineEdit* other = new QLineEdit;

    DateWindow() {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(box);
        layout->addWidget(other);
        window.show();
        // Activation is only requested here. A test has to wait with qWaitForWindowActive() before
        // it relies on keyboard focus.
        window.activateWindow();
    }
};

} // namespace

// Qt Test runs each slot once, or once per row where a slot of the same name ending in _data
// supplies rows. Text reaches the box in two ways, and the expectations differ: setText() on the
// box turns anything that is not a full date into the blank, while keys typed into the line edit
// stay as typed until the focus leaves.
class TestDateBox : public QObject {
    Q_OBJECT

private slots:
    void blank();
    void setText_data();
    void setText();
    void date_data();
    void date();
    void setDate_data();
    void setDate();
    void leavingWithoutDate_data();
    void leavingWithoutDate();
    void leavingWithDateOrBlank_data();
    void leavingWithDateOrBlank();
    void calendarPicksDate();
    void fitsItsPlace();
};

void TestDateBox::blank() {
    DateBox box;
    QCOMPARE(box.text(), Blank);
    QCOMPARE(QString(DateBox::BlankText), Blank);
    QVERIFY(box.isBlank());
    // A blank box gives a real, valid QDate as its empty date, not a null one, so QDate::isValid()
    // cannot tell a blank box from a filled one; isBlank() or a comparison with emptyDate() can.
    QCOMPARE(box.date(), QDate(1899, 12, 30));
    QCOMPARE(DateBox::emptyDate(), QDate(1899, 12, 30));
    QCOMPARE(box.lineEdit()->objectName(), QString("edit"));
    QCOMPARE(box.calendarButton()->objectName(), QString("calendarButton"));
}

void TestDateBox::setText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");

    // clang-format off
    QTest::newRow("date dd/mm/yyyy") << "01/02/2020" << "01/02/2020";
    QTest::newRow("one-digit day and month") << "1/2/2020" << "01/02/2020";
    QTest::newRow("blanks of the mask around digits") << "1 /2 /2020" << "01/02/2020";
    QTest::newRow("digits without separators") << "01022020" << "01/02/2020";
    QTest::newRow("leap day") << "29/02/2024" << "29/02/2024";
    QTest::newRow("last day of the calendar") << "31/12/9999" << "31/12/9999";
    QTest::newRow("empty") << "" << Blank;
    QTest::newRow("blank mask text") << Blank << Blank;
    QTest::newRow("blank mask text without its blanks") << "//" << Blank;
    QTest::newRow("day and month only") << "12/1" << Blank;
    // The incomplete text is dropped whole: the day and the first month digit do not stay in the
    // box.
    QTest::newRow("typed in part") << "12/1 /    " << Blank;
    QTest::newRow("no such day") << "31/02/2020" << Blank;
    QTest::newRow("no leap day") << "29/02/2023" << Blank;
    QTest::newRow("day zero") << "00/01/2020" << Blank;
    QTest::newRow("month thirteen") << "01/13/2020" << Blank;
    // QDate has no year 0, so this text has the right shape and still names no date.
    QTest::newRow("year zero") << "01/01/0000" << Blank;
    // A two-digit year is not completed to 2020; the year needs all four digits.
    QTest::newRow("two-digit year") << "05/06/20" << Blank;
    QTest::newRow("year first") << "2020-02-01" << Blank;
    QTest::newRow("garbage") << "abc" << Blank;
    // clang-format on
}

void TestDateBox::setText() {
    QFETCH(QString, text);
    QFETCH(QString, shown);

    DateBox box;
    QSignalSpy complaints(&box, &DateBox::invalidDate);
    // Start from a valid date, so that the blank expected for a refused text shows the old date
    // was cleared and not merely that a new box is blank.
    box.setText("15/08/2019");
    box.setText(text);
    QCOMPARE(box.text(), shown);
    QCOMPARE(box.isBlank(), shown == Blank);
    // Refused text given by the program is blanked silently; the complaint belongs to leaving the
    // box.
    QCOMPARE(complaints.count(), 0);
}

void TestDateBox::date_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QDate>("date");

    QTest::newRow("blank") << "" << QDate(1899, 12, 30);
    QTest::newRow("typed in part") << "121" << QDate(1899, 12, 30);
    // Six digits fill the mask as 12/10/20, leaving two places of the year open, so date() still
    // answers with the empty date.
    QTest::newRow("year typed in part") << "121020" << QDate(1899, 12, 30);
    QTest::newRow("no such day") << "31022020" << QDate(1899, 12, 30);
    QTest::newRow("full date") << "12102020" << QDate(2020, 10, 12);
}

void TestDateBox::date() {
    QFETCH(QString, typed);
    QFETCH(QDate, date);

    DateBox box;
    // Typing starts at the first place of the mask and passes over its separators: "12102020"
    // becomes 12/10/2020, which is QDate(2020, 10, 12).
    box.lineEdit()->setCursorPosition(0);
    QTest::keyClicks(box.lineEdit(), typed);
    QCOMPARE(box.date(), date);
}

void TestDateBox::setDate_data() {
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("shown");

    QTest::newRow("date") << QDate(2021, 3, 4) << "04/03/2021";
    // The year is padded to four digits and keeps its value: 33 is shown as 0033, not as 1933 or
    // 2033.
    QTest::newRow("early year") << QDate(33, 1, 2) << "02/01/0033";
    QTest::newRow("invalid date blanks") << QDate() << Blank;
    // The counterpart of date() on a blank box: the empty date it returns, given back to
    // setDate(), must show a blank and not 30/12/1899.
    QTest::newRow("empty date blanks") << QDate(1899, 12, 30) << Blank;
}

void TestDateBox::setDate() {
    QFETCH(QDate, date);
    QFETCH(QString, shown);

    DateBox box;
    box.setText("15/08/2019");
    box.setDate(date);
    QCOMPARE(box.text(), shown);
}

void TestDateBox::leavingWithoutDate_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("byTab");
    QTest::addColumn<QString>("message");

    // The message quotes the whole mask text, with blanks in the places not typed: "121" fills the
    // day and one month digit, giving '12/1 /    '.
    QTest::newRow("month typed in part, focus moved") << "121" << false << "'12/1 /    ' is not a valid date";
    QTest::newRow("month typed in part, tab") << "121" << true << "'12/1 /    ' is not a valid date";
    QTest::newRow("two-digit year") << "010120" << false << "'01/01/20  ' is not a valid date";
    QTest::newRow("no such day") << "31022020" << true << "'31/02/2020' is not a valid date";
    QTest::newRow("day only") << "5" << false << "'5 /  /    ' is not a valid date";
}

void TestDateBox::leavingWithoutDate() {
    QFETCH(QString, typed);
    QFETCH(bool, byTab);
    QFETCH(QString, message);

    DateWindow w;
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    QLineEdit* edit = w.box->lineEdit();
    w.box->setFocus();
    QVERIFY(edit->hasFocus());
    edit->setCursorPosition(0);
    QTest::keyClicks(edit, typed);
    const QString asTyped = w.box->text();

    // Connected after the typing, so the count covers just the leaving.
    QSignalSpy complaints(w.box, &DateBox::invalidDate);
    if (byTab)
        QTest::keyClick(edit, Qt::Key_Tab);
    else
        w.other->setFocus();
    // Checked without waiting: the signal has to be emitted during the focus change itself, while
    // the return of the focus below is waited for.
    QCOMPARE(complaints.count(), 1);
    QCOMPARE(complaints.at(0).at(0).toString(), message);

    // The focus comes back to the box once the move away has finished; the text stays.
    QTRY_VERIFY(edit->hasFocus());
    QCOMPARE(w.box->text(), asTyped);
    // Counted again because giving the focus back must not raise a second complaint.
    QCOMPARE(complaints.count(), 1);
}

void TestDateBox::leavingWithDateOrBlank_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");

    // clang-format off
    QTest::newRow("blank stays blank") << "" << Blank;
    QTest::newRow("date kept") << "24/12/2022" << "24/12/2022";
    // The mask holds this as "1 /2 /2020" until the focus leaves; leaving rewrites it with leading
    // zeros.
    QTest::newRow("one-digit day and month rewritten") << "1/2/2020" << "01/02/2020";
    // clang-format on
}

void TestDateBox::leavingWithDateOrBlank() {
    QFETCH(QString, text);
    QFETCH(QString, shown);

    DateWindow w;
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    w.box->setFocus();
    // Straight into the edit, as typing would leave it, without the box's own tidying.
    w.box->lineEdit()->setText(text);
    QSignalSpy complaints(w.box, &DateBox::invalidDate);
    w.other->setFocus();
    // Lets any pending return of the focus happen now, so that the hasFocus() check below would
    // catch it.
    QApplication::processEvents();
    QCOMPARE(complaints.count(), 0);
    QCOMPARE(w.box->text(), shown);
    QVERIFY(w.other->hasFocus());
}

void TestDateBox::calendarPicksDate() {
    DateWindow w;
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    w.box->setFocus();
    w.box->setText("15/08/2019");
    QSignalSpy complaints(w.box, &DateBox::invalidDate);

    QTest::mouseClick(w.box->calendarButton(), Qt::LeftButton);
    auto* calendar = w.box->findChild<QCalendarWidget*>();
    QVERIFY(calendar);
    QTRY_VERIFY(calendar->isVisible());
    // The calendar opens on the date in the box.
    QCOMPARE(calendar->selectedDate(), QDate(2019, 8, 15));

    calendar->setSelectedDate(QDate(2021, 3, 4));
    auto* days = calendar->findChild<QTableView*>();
    QVERIFY(days);
    // The date is confirmed as a user would do it, with Return in the table of days; the box must
    // then hold it and the calendar be closed.
    QTest::keyClick(days, Qt::Key_Return);
    QCOMPARE(w.box->text(), QString("04/03/2021"));
    QCOMPARE(w.box->date(), QDate(2021, 3, 4));
    QVERIFY(!calendar->isVisible());
    QTRY_VERIFY(w.box->lineEdit()->hasFocus());

    // Opening the calendar over a date typed in part is no leaving of the box.
    w.box->lineEdit()->setText("12/1");
    QTest::mouseClick(w.box->calendarButton(), Qt::LeftButton);
    QTRY_VERIFY(calendar->isVisible());
    calendar->close();
    QApplication::processEvents();
    // The spy dates from before the first opening, so this covers the picked date as well as the
    // closing without a choice.
    QCOMPARE(complaints.count(), 0);
    QCOMPARE(w.box->text(), QString("12/1 /    "));
}

void TestDateBox::fitsItsPlace() {
    QWidget window;
    auto* box = new DateBox(&window);
    const QSize minimum = box->minimumSizeHint();
    // The same 121 x 21 that setGeometry() gives the box below; a larger minimum would mean its
    // contents need more room than that.
    QVERIFY2(minimum.width() <= 121 && minimum.height() <= 21,
             qPrintable(QString("minimum %1 x %2").arg(minimum.width()).arg(minimum.height())));

    box->setGeometry(116, 200, 121, 21);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QRect edit = box->lineEdit()->geometry();
    const QRect button = box->calendarButton()->geometry();
    QVERIFY(box->rect().contains(edit));
    QVERIFY(box->rect().contains(button));
    // QRect::right() is left + width - 1, so an edit covering 0 to 99 allows a button starting at
    // 100: they may touch but not overlap.
    QVERIFY(button.left() > edit.right());
    QVERIFY(edit.width() > button.width());
    QVERIFY(button.width() > 0);
}

QTEST_MAIN(TestDateBox)
#include "tst_datebox.moc"
