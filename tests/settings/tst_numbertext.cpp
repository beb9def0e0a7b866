// Reading settings text into the whole number a number box holds: the Brazilian-Portuguese
// number form, rounding half away from zero, the 64-bit range, and the message for text that
// is not a number.
#include "core/Errors.h"
#include "settings/NumberText.h"

#include <QtTest>

#include <limits>

// Checks numberBoxValueFromText() with two tables: texts paired with the exact qint64 they must
// give, and texts paired with the exact AppError message they must raise. Qt Test calls each slot
// ending in _data first, then runs the slot of the same name once per row, where QFETCH picks the
// columns up by name. A column's name and type must therefore agree between the two slots.
class TestNumberText : public QObject {
    Q_OBJECT

private slots:
    void valueFromText_data();
    void valueFromText();
    void valueFromTextRejects_data();
    void valueFromTextRejects();
};

void TestNumberText::valueFromText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("expected");

    // The values are wrapped in qint64 because Qt Test checks the streamed type against the
    // column, and a bare int literal would not match.
    QTest::newRow("plain number") << "42" << qint64(42);
    QTest::newRow("point groups thousands") << "1.234" << qint64(1234);
    QTest::newRow("point is never a decimal separator") << "1.5" << qint64(15);
    QTest::newRow("grouped with decimals") << "1.234,4" << qint64(1234);
    QTest::newRow("half rounds away from zero") << "2,5" << qint64(3);
    QTest::newRow("negative half rounds away from zero") << "-2,5" << qint64(-3);
    QTest::newRow("below a half rounds down") << "0,4" << qint64(0);
    QTest::newRow("negative below a half is zero") << "-0,4" << qint64(0);
    // A double cannot hold this many digits: it would become 2.5 and round to 3. The expected 2
    // needs the decimal digits themselves to decide.
    QTest::newRow("just below a half") << "2,4999999999999999999" << qint64(2);
    QTest::newRow("fraction only") << ",6" << qint64(1);
    QTest::newRow("comma without decimals") << "7," << qint64(7);
    QTest::newRow("blanks around") << " 12 " << qint64(12);
    QTest::newRow("empty is zero") << "" << qint64(0);
    QTest::newRow("blanks only are zero") << "   " << qint64(0);
    QTest::newRow("plus sign") << "+7" << qint64(7);
    QTest::newRow("leading zeros") << "007" << qint64(7);
    QTest::newRow("exponent") << "1,5E3" << qint64(1500);
    QTest::newRow("lower-case exponent") << "2e2" << qint64(200);
    QTest::newRow("negative exponent rounds") << "25E-1" << qint64(3);
    QTest::newRow("far negative exponent") << "9E-99999999999" << qint64(0);
    // A zero mantissa wins over the exponent's size, whereas 1 with a huge exponent is rejected in
    // the other table.
    QTest::newRow("zero with huge exponent") << "0E99999999999" << qint64(0);
    QTest::newRow("largest") << "9.223.372.036.854.775.807" << std::numeric_limits<qint64>::max();
    QTest::newRow("smallest") << "-9223372036854775808" << std::numeric_limits<qint64>::min();
    // The range applies after rounding: ...806,5 rounds up to ...807, the largest qint64, while
    // ...807,5 would need ...808 and is rejected below.
    QTest::newRow("largest from a fraction") << "9223372036854775806,5" << std::numeric_limits<qint64>::max();
    QTest::newRow("many significant digits beyond the point")
        << "0,00000000000000000000000000000000000000000000000000000000000000009" << qint64(0);
}

void TestNumberText::valueFromText() {
    QFETCH(QString, text);
    QFETCH(qint64, expected);
    QCOMPARE(numberBoxValueFromText(text), expected);
}

void TestNumberText::valueFromTextRejects_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");

    // Errors quote the text after cleaning, not as typed: " 1.2x " loses its outer blanks and its
    // point and is shown as 12x. Commas, signs and inner blanks stay.
    const auto message = [](const QString& cleaned) {
        return QString("'" + cleaned + "' is not a valid floating point value");
    };
    // clang-format off
    QTest::newRow("letters") << "abc" << message("abc");
    QTest::newRow("two commas") << "1,2,3" << message("1,2,3");
    QTest::newRow("message shows the cleaned text") << " 1.2x " << message("12x");
    QTest::newRow("blank inside") << "1 2" << message("1 2");
    QTest::newRow("sign only") << "-" << message("-");
    QTest::newRow("comma only") << "," << message(",");
    QTest::newRow("exponent without digits") << "1E" << message("1E");
    QTest::newRow("exponent without mantissa") << "E5" << message("E5");
    QTest::newRow("two signs") << "--1" << message("--1");
    QTest::newRow("not a number") << "NAN" << message("NAN");
    QTest::newRow("infinity") << "INF" << message("INF");
    QTest::newRow("above the largest") << "9223372036854775808" << message("9223372036854775808");
    QTest::newRow("rounds above the largest") << "9.223.372.036.854.775.807,5" << message("9223372036854775807,5");
    QTest::newRow("below the smallest") << "-9223372036854775809" << message("-9223372036854775809");
    QTest::newRow("huge") << "123456789012345678901234567890" << message("123456789012345678901234567890");
    QTest::newRow("huge by exponent") << "1E19" << message("1E19");
    QTest::newRow("exponent beyond any counter") << "1E999999999999999999999" << message("1E999999999999999999999");
    QTest::newRow("non-ASCII digits")
        << QString::fromUtf8("\u0661\u0662") << message(QString::fromUtf8("\u0661\u0662"));
    // clang-format on
}

void TestNumberText::valueFromTextRejects() {
    QFETCH(QString, text);
    QFETCH(QString, message);
    try {
        numberBoxValueFromText(text);
        // QFAIL records the failure and leaves the function. Without it, a text that is wrongly
        // accepted would pass with nothing compared.
        QFAIL("no error raised");
    } catch (const AppError& error) {
        QCOMPARE(error.message(), message);
    }
}

// Supplies a main() with a QCoreApplication and no GUI. The moc include after it is needed because
// the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestNumberText)
#include "tst_numbertext.moc"
