// The lower-case text box: typed, pasted and program-set text all end up in lower case, and
// typing in the middle keeps the cursor where the operator is writing.
#include "app/LowerCaseEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>

namespace {

// Types each character as one key; unlike QTest::keyClicks this takes characters outside
// Latin-1.
void typeText(QWidget* widget, const QString& text) {
    for (QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

} // namespace

class TestLowerCaseEdit : public QObject {
    Q_OBJECT

private slots:
    void typed_data();
    void typed();
    void setText_data();
    void setText();
    void pasted();
    void typedIntoMasked();
};

void TestLowerCaseEdit::typed_data() {
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("expectedCursor");

    // clang-format off
    QTest::newRow("upper case lowered") << "" << 0 << "DUMO" << "dumo" << 4;
    QTest::newRow("mixed case lowered") << "" << 0 << "AbC1-x_Y" << "abc1-x_y" << 8;
    QTest::newRow("accented upper case lowered")
        << "" << 0 << QString::fromUtf8("ÇÃO") << QString::fromUtf8("ção") << 3;
    QTest::newRow("typed in the middle keeps the cursor there") << "abc" << 1 << "XY" << "axybc" << 3;
    QTest::newRow("typed at the start") << "abc" << 0 << "Z" << "zabc" << 1;
    // U+0130 lowers to two code units: the cursor goes after both, and the next key lands
    // after them.
    QTest::newRow("character lowering to two units")
        << "ab" << 1 << QString::fromUtf8("\u0130C") << QString::fromUtf8("ai\u0307cb") << 4;
    // clang-format on
}

void TestLowerCaseEdit::typed() {
    QFETCH(QString, start);
    QFETCH(int, cursor);
    QFETCH(QString, keys);
    QFETCH(QString, expected);
    QFETCH(int, expectedCursor);

    LowerCaseEdit edit;
    edit.setText(start);
    edit.setCursorPosition(cursor);
    typeText(&edit, keys);
    QCOMPARE(edit.text(), expected);
    QCOMPARE(edit.cursorPosition(), expectedCursor);
}

void TestLowerCaseEdit::setText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    // clang-format off
    QTest::newRow("settings default user") << "DUMO" << "dumo";
    QTest::newRow("password with digits and signs") << "SeNhA#123" << "senha#123";
    QTest::newRow("accented") << QString::fromUtf8("JOÃO") << QString::fromUtf8("joão");
    QTest::newRow("already lower case") << "erp" << "erp";
    QTest::newRow("empty") << "" << "";
    // clang-format on
}

void TestLowerCaseEdit::setText() {
    QFETCH(QString, text);
    QFETCH(QString, expected);

    LowerCaseEdit edit;
    edit.setText(text);
    QCOMPARE(edit.text(), expected);

    // The password box is the same box showing "*"; what it holds is lowered all the same.
    LowerCaseEdit password;
    password.setEchoMode(QLineEdit::Password);
    password.setText(text);
    QCOMPARE(password.text(), expected);
}

void TestLowerCaseEdit::pasted() {
    LowerCaseEdit edit;
    edit.setText("ab");
    edit.setCursorPosition(1);
    QApplication::clipboard()->setText("XYZ");
    edit.paste();
    QCOMPARE(edit.text(), QString("axyzb"));
    QCOMPARE(edit.cursorPosition(), 4);
}

void TestLowerCaseEdit::typedIntoMasked() {
    LowerCaseEdit edit;
    edit.setEchoMode(QLineEdit::Password);
    QTest::keyClicks(&edit, "PaSS");
    QCOMPARE(edit.text(), QString("pass"));
}

QTEST_MAIN(TestLowerCaseEdit)
#include "tst_lowercaseedit.moc"
