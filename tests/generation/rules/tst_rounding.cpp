// Tests of the bonus arithmetic: the 15-digit decimal form, the half-up rounding to cents, the
// percentage taken with a 64-bit mantissa, and the integer emulation of that mantissa.
// Amounts are compared bit for bit; QCOMPARE on doubles would forgive the very last bit
// these routines exist to get right.
#include "rules/ExtendedFloat.h"
#include "rules/Rounding.h"

#include <QtTest>

#include <bit>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

// NaNs are sorted out first because they can carry different payload bits, and two of them count
// as equal here. Other values are compared by their bits, so 0.0 and -0.0 differ; the rows that
// expect -0.0 depend on that.
bool sameDouble(double a, double b) {
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    return std::bit_cast<quint64>(a) == std::bit_cast<quint64>(b);
}

// Seventeen significant digits tell any two doubles apart, and %a shows the bits in which a failed
// comparison differs. Both forms together take about fifty characters at most, so the buffer holds
// them.
QString describe(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.17g (%a)", value, value);
    return QString::fromLatin1(text);
}

const double kInfinity = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

} // namespace

// A macro, not a function, so that a failure is reported at the line of the caller and QVERIFY2
// can return from the test function itself. The arguments are stored first: they are evaluated
// once, and the same values are compared and printed.
#define VERIFY_SAME_DOUBLE(actual, expected)                                                                           \
    do {                                                                                                               \
        const double actual_ = (actual);                                                                               \
        const double expected_ = (expected);                                                                           \
        QVERIFY2(sameDouble(actual_, expected_),                                                                       \
                 qPrintable(QStringLiteral("got %1, expected %2").arg(describe(actual_), describe(expected_))));       \
    } while (false)

// The tests go from the outer routines, decimal form, rounding and percentage, down to the
// ExtendedFloat operations, where mantissa and exponent are checked directly. A failure in the
// later group can explain one in the earlier.
class TestRounding : public QObject {
    Q_OBJECT

private slots:
    void decimalForm_data();
    void decimalForm();
    void arredondaValor_data();
    void arredondaValor();
    void halfCentsRoundUp();
    void wholeCentsStayPut();
    void largePositionsGiveTheAmountBack_data();
    void largePositionsGiveTheAmountBack();
    void percentage_data();
    void percentage();
    void extendedProductDecidesTheCent();
    void storeToDouble_data();
    void storeToDouble();
    void productRoundsToEven_data();
    void productRoundsToEven();
    void quotient_data();
    void quotient();
    void powerOfTen_data();
    void powerOfTen();
    void wholeNumber_data();
    void wholeNumber();
};

// The form keeps at most fifteen significant digits, drops trailing zeros and uses a comma. Values
// from 0.0001 up to fifteen digits before the comma are in fixed form, other finite ones except
// zero in exponent form. The choice is made on the digits after rounding, as the rows next to
// 0.0001 and 10^15 show.
void TestRounding::decimalForm_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("form");

    QTest::newRow("0.285, whose double lies below it") << 0.285 << "0,285";
    QTest::newRow("1.005, whose double lies below it") << 1.005 << "1,005";
    // The sum is 0.30000000000000004; at fifteen digits the error disappears and the zeros behind
    // the 3 are dropped.
    QTest::newRow("0.1 + 0.2") << 0.1 + 0.2 << "0,3";
    QTest::newRow("whole") << 7.0 << "7";
    QTest::newRow("zero") << 0.0 << "0";
    QTest::newRow("negative zero") << -0.0 << "0";
    QTest::newRow("negative") << -2.5 << "-2,5";
    QTest::newRow("negative in exponent form") << -0.0000015 << "-1,5E-6";
    QTest::newRow("0.0001 is the smallest in fixed form") << 0.0001 << "0,0001";
    QTest::newRow("rounded up to 0.0001 by the 15 digits") << 0.00009999999999999999 << "0,0001";
    QTest::newRow("0.00009999") << 0.00009999 << "9,999E-5";
    QTest::newRow("0.0000123") << 0.0000123 << "1,23E-5";
    QTest::newRow("0.0000015") << 0.0000015 << "1,5E-6";
    QTest::newRow("0.00005 has a single digit") << 0.00005 << "5E-5";
    QTest::newRow("10^20") << 1e20 << "1E20";
    QTest::newRow("10^14 has fifteen digits") << 1e14 << "100000000000000";
    QTest::newRow("10^15 has sixteen digits") << 1e15 << "1E15";
    QTest::newRow("fifteen nines") << 999999999999999.0 << "999999999999999";
    QTest::newRow("rounded up to sixteen digits") << 999999999999999.9 << "1E15";
    QTest::newRow("123456789012345678") << 123456789012345678.0 << "1,23456789012346E17";
    // The first fifteen digits end in 4 and exactly a 5 follows: half up gives ...345, where ties
    // to even would keep ...344.
    QTest::newRow("exact half goes up, not to even") << 1234567890123445.0 << "1,23456789012345E15";
    QTest::newRow("under the half goes down") << 1234567890123444.0 << "1,23456789012344E15";
    QTest::newRow("exact half in the fraction") << 100000000000000.5 << "100000000000001";
    QTest::newRow("nines carried into a new digit") << 0.99999999999999995 << "1";
    QTest::newRow("fifteen digits kept in the fraction") << 0.123456789012345 << "0,123456789012345";
    QTest::newRow("smallest denormal") << 0x0.0000000000001p-1022 << "4,94065645841247E-324";
    QTest::newRow("largest double") << DBL_MAX << "1,79769313486232E308";
    QTest::newRow("infinity") << kInfinity << "INF";
    QTest::newRow("negative infinity") << -kInfinity << "-INF";
    QTest::newRow("NaN") << kNaN << "NAN";
}

void TestRounding::decimalForm() {
    QFETCH(double, value);
    QFETCH(QString, form);
    QCOMPARE(decimalForm15(value), form);
}

// A negative position gives the number of decimals, so -2 means cents. The expected values are
// double literals, and the result must be that very double.
void TestRounding::arredondaValor_data() {
    QTest::addColumn<int>("position");
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("expected");

    QTest::newRow("0.285 up to 0.29") << -2 << 0.285 << 0.29;
    QTest::newRow("10.125 up to 10.13") << -2 << 10.125 << 10.13;
    QTest::newRow("2.344 down to 2.34") << -2 << 2.344 << 2.34;
    QTest::newRow("0.005 up to 0.01") << -2 << 0.005 << 0.01;
    QTest::newRow("0.0049 down to 0") << -2 << 0.0049 << 0.0;
    QTest::newRow("1.5 has one decimal") << -2 << 1.5 << 1.5;
    QTest::newRow("1.23 has two decimals") << -2 << 1.23 << 1.23;
    QTest::newRow("7 has no comma") << -2 << 7.0 << 7.0;
    QTest::newRow("2.995 up to 3") << -2 << 2.995 << 3.0;
    QTest::newRow("1.005 up to 1.01") << -2 << 1.005 << 1.01;
    QTest::newRow("2.675 up to 2.68") << -2 << 2.675 << 2.68;
    // The text form decides: 5E-5 has no comma, so the amount comes back unrounded, while
    // 0.0000123 in the next row is 1,23E-5, has a comma and is rounded to 0.
    QTest::newRow("0.00005 is 5E-5, no comma") << -2 << 0.00005 << 0.00005;
    QTest::newRow("0.0000123 to 0") << -2 << 0.0000123 << 0.0;
    QTest::newRow("0.00009999 to 0") << -2 << 0.00009999 << 0.0;
    QTest::newRow("0.0001 to 0") << -2 << 0.0001 << 0.0;

    QTest::newRow("third decimal 4 rounds down") << -2 << 0.28499 << 0.28;
    QTest::newRow("digits after a 5 change nothing") << -2 << 0.2851 << 0.29;
    QTest::newRow("third decimal 9 rounds up") << -2 << 0.281 + 0.008 << 0.29;
    QTest::newRow("large amount, half up") << -2 << 123456789.125 << 123456789.13;
    // Doubles near 10^15 are 0.125 apart, so the .25 is really there. The fifteen-digit form 1E15
    // hides it, and with no comma in the form the amount is returned with its fraction.
    QTest::newRow("sixteen-digit amount has no comma") << -2 << 1e15 + 0.25 << 1e15 + 0.25;
    QTest::newRow("huge amount in exponent form stays") << -2 << 1.5e300 << 1.5e300;
    QTest::newRow("one decimal, half up") << -1 << 0.25 << 0.3;
    QTest::newRow("no decimals, half up") << 0 << 2.5 << 3.0;
    QTest::newRow("no decimals, down") << 0 << 3.4 << 3.0;
    QTest::newRow("positive position counts as its size") << 2 << 0.285 << 0.29;
    // The tie goes to 3051757812, the even neighbour, so the result lies just below 2^-15; half up
    // would have given 3051757813 / 10^14.
    QTest::newRow("exponent form rounds to nearest, ties to even")
        << -14 << 0x1p-15 << 0x1.fffffffe97b64p-16; // 2^-15 * 10^14 is 3051757812.5 exactly
    QTest::newRow("infinity stays") << -2 << kInfinity << kInfinity;
    QTest::newRow("NaN stays") << -2 << kNaN << kNaN;

    // Upward means toward +infinity, for debits as for credits.
    QTest::newRow("negative with third decimal 5") << -2 << -0.285 << -0.28;
    // This is not rounding to nearest, which would give -0.29: moving toward +infinity makes a
    // debit smaller in size, so -0.286 becomes -0.28.
    QTest::newRow("negative with third decimal 6") << -2 << -0.286 << -0.28;
    QTest::newRow("negative with third decimal 4") << -2 << -0.284 << -0.28;
    QTest::newRow("negative rounded to zero keeps its sign") << -2 << -0.004 << -0.0;
}

void TestRounding::arredondaValor() {
    QFETCH(int, position);
    QFETCH(double, value);
    QFETCH(double, expected);
    VERIFY_SAME_DOUBLE(ArredondaValor(position, value), expected);
}

// ArredondaValor rounds twice, as an x87 unit does: the quotient to 64 bits, then that to
// the 53 bits of a double. For cents of amounts below 2^45 this still gives the correctly
// rounded k/100, which this test and the next check over the first hundred thousand cents.
// Why: the double rounding differs from a single one only when bits 55 to 64 of the quotient
// are all equal. Below 2^45 these bits lie in the fraction (k mod 100)/100, two bits followed
// by the expansion of some j/25 or i/5, where no more than six equal bits ever follow on one
// another (1/25 repeats 00001010001111010111, 1/5 repeats 0011).
void TestRounding::halfCentsRoundUp() {
    // For k = 28 the three probes are 0.285, 0.2849 and 0.2851, which must give 0.29, 0.28 and
    // 0.29. Some halves have no exact double and lie slightly below the half, as 0.285 does, so
    // judging the binary value against the midpoint would fail on them.
    for (int k = 0; k <= 99999; ++k) {
        const double up = (k + 1) / 100.0;
        const double down = k / 100.0;
        const double half = (k + 0.5) / 100;
        QVERIFY2(sameDouble(ArredondaValor(-2, half), up),
                 qPrintable(QStringLiteral("%1 gave %2").arg(describe(half), describe(ArredondaValor(-2, half)))));
        const double under = (k + 0.49) / 100;
        QVERIFY2(sameDouble(ArredondaValor(-2, under), down),
                 qPrintable(QStringLiteral("%1 gave %2").arg(describe(under), describe(ArredondaValor(-2, under)))));
        const double over = (k + 0.51) / 100;
        QVERIFY2(sameDouble(ArredondaValor(-2, over), up),
                 qPrintable(QStringLiteral("%1 gave %2").arg(describe(over), describe(ArredondaValor(-2, over)))));
    }
}

// Rounding an amount that is already in cents must return the same bits, so that applying it twice
// changes nothing: k = 29 gives 0.29, which must not drift to a neighbouring double.
void TestRounding::wholeCentsStayPut() {
    for (int k = 0; k <= 99999; ++k) {
        const double cents = k / 100.0;
        QVERIFY2(sameDouble(ArredondaValor(-2, cents), cents),
                 qPrintable(QStringLiteral("%1 gave %2").arg(describe(cents), describe(ArredondaValor(-2, cents)))));
    }
}

// The values include the ends of the range: denormals, whose own precision is reduced, and
// DBL_MAX, whose product with 10^343 is about 1.8 * 10^651 and fits no double. The multiply needs
// a wider exponent than a double has.
void TestRounding::largePositionsGiveTheAmountBack_data() {
    QTest::addColumn<double>("value");

    QTest::newRow("0.285") << 0.285;
    QTest::newRow("a third") << 1.0 / 3;
    QTest::newRow("negative") << -2.675;
    QTest::newRow("exponent form") << 1.2345e-200;
    QTest::newRow("smallest denormal") << 0x0.0000000000001p-1022;
    QTest::newRow("largest denormal") << 0x0.fffffffffffffp-1022;
    QTest::newRow("largest double") << DBL_MAX;
}

// Past 342 decimals the product of any double with 10^n is whole already; the multiply and
// divide must then hand the amount back, both where they are carried out and past 400
// decimals, where they are skipped.
void TestRounding::largePositionsGiveTheAmountBack() {
    QFETCH(double, value);
    for (int n = 343; n <= 410; ++n)
        QVERIFY2(sameDouble(ArredondaValor(-n, value), value), qPrintable(QStringLiteral("at %1 decimals").arg(n)));
    // INT_MIN has no positive counterpart in an int, so taking its size by plain negation would
    // overflow; the two extreme positions check that such a size still counts as a very large
    // number of decimals.
    VERIFY_SAME_DOUBLE(ArredondaValor(INT_MIN, value), value);
    VERIFY_SAME_DOUBLE(ArredondaValor(INT_MAX, value), value);
}

void TestRounding::percentage_data() {
    QTest::addColumn<double>("netValue");
    QTest::addColumn<double>("percentage");
    QTest::addColumn<double>("expected");

    QTest::newRow("1000 at 5 %") << 1000.0 << 5.0 << 50.0;
    QTest::newRow("1000 at 3 %") << 1000.0 << 3.0 << 30.0;
    QTest::newRow("1000 at 2 %") << 1000.0 << 2.0 << 20.0;
    QTest::newRow("33.33 at 7.5 %") << 33.33 << 7.5 << 0x1.3ff7ced916872p+1;
    // The plain double product gives 0x1.3a92a30553261p-12 here.
    QTest::newRow("0.01 at 3 %, one bit above the double product") << 0.01 << 3.0 << 0x1.3a92a30553262p-12;
    QTest::newRow("zero net value") << 0.0 << 5.0 << 0.0;
    QTest::newRow("negative net value") << -1000.0 << 5.0 << -50.0;
    QTest::newRow("negative zero") << -0.0 << 5.0 << -0.0;
    QTest::newRow("too large for a double") << 1e308 << 1e308 << kInfinity;
    QTest::newRow("too small for a double") << 1e-300 << 1e-300 << 0.0;
    // The exact result is 10^-312, below the smallest normal double of about 2.2 * 10^-308, so
    // fewer mantissa bits are left and the final rounding falls at a higher bit than usual.
    QTest::newRow("denormal result") << 1e-300 << 1e-10 << 0x0.0002f201d49fbp-1022;
    QTest::newRow("infinite net value") << kInfinity << 5.0 << kInfinity;
    QTest::newRow("infinite negative percentage") << 5.0 << -kInfinity << -kInfinity;
    QTest::newRow("infinity times zero") << kInfinity << 0.0 << kNaN;
    QTest::newRow("NaN") << kNaN << 5.0 << kNaN;
}

void TestRounding::percentage() {
    QFETCH(double, netValue);
    QFETCH(double, percentage);
    QFETCH(double, expected);
    VERIFY_SAME_DOUBLE(percentageOf(netValue, percentage), expected);
}

// 15 % of 1807228088485.03: the exact amount is 271084213272.754545; the double product
// would give 271084213272.75449 (decimal form ...,754, 0.75 after rounding), the 64-bit
// product 271084213272.75452 (...,755, so 0.76). The cent written depends on the mantissa.
void TestRounding::extendedProductDecidesTheCent() {
    const double netValue = 1807228088485.03;
    const double percentage = 15.0;
    // The volatile variable forces the product into a double. Without it a compiler that computes
    // in wider registers might keep the extra bits, and the comparison value would no longer be
    // the double product.
    volatile double doubleProduct = netValue * percentage;
    const double doubleBonus = doubleProduct / 100.0;
    VERIFY_SAME_DOUBLE(doubleBonus, 0x1.f8ef06a0c6093p+37);

    const double bonus = percentageOf(netValue, percentage);
    // The two bonuses are neighbouring doubles, 2^-15 or about 0.00003 apart at this size. That
    // single step moves the fifteenth digit from 4 to 5, and this digit is the third decimal,
    // which decides the cent.
    VERIFY_SAME_DOUBLE(bonus, 0x1.f8ef06a0c6094p+37);
    QCOMPARE(decimalForm15(bonus), QStringLiteral("271084213272,755"));
    VERIFY_SAME_DOUBLE(ArredondaValor(-2, bonus), 271084213272.76);
    VERIFY_SAME_DOUBLE(ArredondaValor(-2, doubleBonus), 271084213272.75);
}

// The value is mantissa * 2^exponent, so 2^63 with exponent -63 is 1. A normal double keeps 53 of
// the 64 bits: the low eleven are rounded off, 0x800 is one unit of the last kept bit and 0x400
// half a unit.
void TestRounding::storeToDouble_data() {
    QTest::addColumn<bool>("negative");
    QTest::addColumn<quint64>("mantissa");
    QTest::addColumn<int>("exponent");
    QTest::addColumn<double>("expected");

    const quint64 top = quint64(1) << 63;
    QTest::newRow("one") << false << top << -63 << 1.0;
    QTest::newRow("half a unit, even below") << false << (top | 0x400) << -63 << 1.0;
    QTest::newRow("half a unit, even above") << false << (top | 0xc00) << -63 << 0x1.0000000000002p+0;
    QTest::newRow("just over half a unit") << false << (top | 0x401) << -63 << 0x1.0000000000001p+0;
    QTest::newRow("just under half a unit") << false << (top | 0x3ff) << -63 << 1.0;
    QTest::newRow("negative") << true << (top | 0x401) << -63 << -0x1.0000000000001p+0;
    QTest::newRow("negative zero") << true << quint64(0) << 0 << -0.0;
    QTest::newRow("half the smallest denormal, even is zero") << false << top << -1138 << 0.0;
    // The lowest bit must still count here. Rounding to 53 bits first and to the denormal grid
    // afterwards would lose it, see a tie and give 0, so the store has to round once.
    QTest::newRow("just over half the smallest denormal") << false << (top | 1) << -1138 << 0x0.0000000000001p-1022;
    QTest::newRow("one and a half smallest denormals, even is two")
        << false << (top | (top >> 1)) << -1137 << 0x0.0000000000002p-1022;
    QTest::newRow("far below the denormals") << false << (top | 1) << -1200 << 0.0;
    QTest::newRow("largest double") << false << (quint64(0x1fffffffffffff) << 11) << 960 << DBL_MAX;
    // The kept mantissa is all ones and therefore odd; the tie goes up, carries out of the
    // mantissa and passes the largest exponent, which makes it infinity.
    QTest::newRow("half a unit over the largest double")
        << false << ((quint64(0x1fffffffffffff) << 11) | 0x400) << 960 << kInfinity;
    QTest::newRow("far beyond the largest double") << true << top << 2000 << -kInfinity;
}

void TestRounding::storeToDouble() {
    QFETCH(bool, negative);
    QFETCH(quint64, mantissa);
    QFETCH(int, exponent);
    QFETCH(double, expected);
    VERIFY_SAME_DOUBLE(ExtendedFloat::fromParts(negative, mantissa, exponent).toDouble(), expected);
}

void TestRounding::productRoundsToEven_data() {
    QTest::addColumn<quint64>("left");
    QTest::addColumn<quint64>("right");
    QTest::addColumn<quint64>("mantissa");
    QTest::addColumn<int>("exponent");

    const quint64 top = quint64(1) << 63;
    // (2^63 + 1) * 3 * 2^62 = (3 * 2^62 + 1) * 2^63 + 2^62: a tie, the odd mantissa goes up.
    QTest::newRow("tie from an odd mantissa goes up") << (top + 1) << (3 * (top >> 1)) << (3 * (top >> 1) + 2) << 63;
    // (2^63 + 3) * 3 * 2^62 = (3 * 2^62 + 4) * 2^63 + 2^62: a tie, the even mantissa stays.
    QTest::newRow("tie from an even mantissa stays") << (top + 3) << (3 * (top >> 1)) << (3 * (top >> 1) + 4) << 63;
    QTest::newRow("exact product") << top << (top + 5) << (top + 5) << 63;
    // The exact product is (2^64 - 2) * 2^64 + 1. The remainder 1 is far below half a unit of
    // 2^64, so it is dropped and the mantissa is 2^64 - 2.
    QTest::newRow("largest mantissas") << ~quint64(0) << ~quint64(0) << ~quint64(0) - 1 << 64;
}

void TestRounding::productRoundsToEven() {
    QFETCH(quint64, left);
    QFETCH(quint64, right);
    QFETCH(quint64, mantissa);
    QFETCH(int, exponent);
    // The operands in the table have bit 63 set, so the exponent shows how far the product was
    // shifted, 63 or 64 bits. Mantissa and exponent are compared directly, since a store to double
    // would hide the low eleven bits.
    const ExtendedFloat product = ExtendedFloat::fromWhole(left).multipliedBy(ExtendedFloat::fromWhole(right));
    QCOMPARE(product.mantissa(), mantissa);
    QCOMPARE(product.exponent(), exponent);
}

void TestRounding::quotient_data() {
    QTest::addColumn<quint64>("dividend");
    QTest::addColumn<quint64>("divisor");
    QTest::addColumn<quint64>("mantissa");
    QTest::addColumn<int>("exponent");

    // 2^65 / 3 is 0xaaaaaaaaaaaaaaaa and two thirds, so the last digit goes up to b. Two thirds,
    // in the next row, has the same mantissa and an exponent one higher.
    QTest::newRow("a third, rounded up") << quint64(1) << quint64(3) << quint64(0xaaaaaaaaaaaaaaab) << -65;
    QTest::newRow("two thirds, rounded up") << quint64(2) << quint64(3) << quint64(0xaaaaaaaaaaaaaaab) << -64;
    QTest::newRow("a tenth, rounded up") << quint64(1) << quint64(10) << quint64(0xcccccccccccccccd) << -67;
    QTest::newRow("a seventh, rounded down") << quint64(1) << quint64(7) << quint64(0x9249249249249249) << -66;
    QTest::newRow("exact") << quint64(5000) << quint64(100) << (quint64(50) << 58) << -58;
    // The quotient is 1 + 1 / (2^64 - 2). One unit is 2^-63 here, and 1 / (2^64 - 2) is slightly
    // more than half of it, so it rounds up; a division that ignored the last remainder could take
    // it for a tie.
    QTest::newRow("just over half a unit above one") << ~quint64(0) << ~quint64(0) - 1 << (quint64(1) << 63) + 1 << -63;
}

void TestRounding::quotient() {
    QFETCH(quint64, dividend);
    QFETCH(quint64, divisor);
    QFETCH(quint64, mantissa);
    QFETCH(int, exponent);
    const ExtendedFloat q = ExtendedFloat::fromWhole(dividend).dividedBy(ExtendedFloat::fromWhole(divisor));
    QCOMPARE(q.mantissa(), mantissa);
    QCOMPARE(q.exponent(), exponent);
}

void TestRounding::powerOfTen_data() {
    QTest::addColumn<int>("n");
    QTest::addColumn<quint64>("mantissa");
    QTest::addColumn<int>("exponent");
    QTest::addColumn<double>("stored");

    QTest::newRow("10^0") << 0 << (quint64(1) << 63) << -63 << 1.0;
    QTest::newRow("10^2") << 2 << (quint64(100) << 57) << -57 << 100.0;
    // 10^27 is 5^27 * 2^27, and 5^27 fits in 63 bits. 5^28 needs 66, so from 10^28 on the mantissa
    // is rounded.
    QTest::newRow("10^27, the last exact one") << 27 << (quint64(7450580596923828125) << 1) << 26 << 1e27;
    QTest::newRow("10^28, rounded") << 28 << quint64(0x813f3978f8940984) << 30 << 1e28;
    QTest::newRow("10^40, rounded") << 40 << quint64(0xeb194f8e1ae525fd) << 69 << 1e40;
    // Rounded to 64 bits it lands on a midpoint between two doubles, and the tie goes to the
    // even one: one unit above 1e126, which is the double nearest the exact power.
    QTest::newRow("10^126, rounded twice") << 126 << quint64(0xbd176620a501fc00) << 355 << 0x1.7a2ecc414a04p+418;
}

// The low eleven bits of the mantissa of 10^126 are 0x400 and the bit above them is set, so the
// store rounds up. Checking the mantissa before the double shows which of the two roundings went
// wrong.
void TestRounding::powerOfTen() {
    QFETCH(int, n);
    QFETCH(quint64, mantissa);
    QFETCH(int, exponent);
    QFETCH(double, stored);
    const ExtendedFloat power = ExtendedFloat::powerOfTen(n);
    QCOMPARE(power.mantissa(), mantissa);
    QCOMPARE(power.exponent(), exponent);
    VERIFY_SAME_DOUBLE(power.toDouble(), stored);
}

// Upward means toward +infinity: 10^-300 becomes 1, but -0.75 becomes -0.0, keeping its sign. The
// nearest column sends ties to the even number, 2.5 to 2 and 3.5 to 4.
void TestRounding::wholeNumber_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("nearest");
    QTest::addColumn<double>("upward");

    QTest::newRow("half, even below") << 2.5 << 2.0 << 3.0;
    QTest::newRow("half, even above") << 3.5 << 4.0 << 4.0;
    QTest::newRow("a half alone") << 0.5 << 0.0 << 1.0;
    QTest::newRow("just over a half") << 0.5000000000000001 << 1.0 << 1.0;
    QTest::newRow("tiny") << 1e-300 << 0.0 << 1.0;
    QTest::newRow("whole") << 42.0 << 42.0 << 42.0;
    QTest::newRow("large and whole") << 0x1p+70 << 0x1p+70 << 0x1p+70;
    QTest::newRow("negative half") << -2.5 << -2.0 << -2.0;
    QTest::newRow("negative near zero") << -0.3 << -0.0 << -0.0;
    QTest::newRow("negative just over a half") << -0.75 << -1.0 << -0.0;
}

void TestRounding::wholeNumber() {
    QFETCH(double, value);
    QFETCH(double, nearest);
    QFETCH(double, upward);
    const ExtendedFloat extended = ExtendedFloat::fromDouble(value);
    VERIFY_SAME_DOUBLE(extended.roundedToWhole(ExtendedFloat::WholeRounding::NearestEven).toDouble(), nearest);
    VERIFY_SAME_DOUBLE(extended.roundedToWhole(ExtendedFloat::WholeRounding::Upward).toDouble(), upward);
}

QTEST_GUILESS_MAIN(TestRounding)
#include "tst_rounding.moc"
