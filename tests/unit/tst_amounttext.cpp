/*
 * Checks the conversion between amounts and the counter's text, which groups thousands with a dot
 * and writes decimals after a comma. Writing goes through format patterns, among them the named
 * total, line and receipt ones; reading returns an optional that is empty for anything not written
 * in that form. A seeded round trip ties the two directions together, and addToTotal combines them
 * on text. Other slots swap the default QLocale to show neither direction depends on it, and pin
 * the date and time text from a fixed clock.
 */
#include "sale/amounttext.h"
#include "mock/fixedclock.h"

#include <QLocale>
#include <QRandomGenerator>
#include <QTest>

#include <cmath>

using namespace Qt::StringLiterals;

class TestAmountText : public QObject {
    Q_OBJECT
private slots:
    void writesPatterns_data();
    void writesPatterns();
    void readsAmountTexts_data();
    void readsAmountTexts();
    void rejectsWhatIsNotAnAmount_data();
    void rejectsWhatIsNotAnAmount();
    void roundTripKeepsEveryKurus();
    void addsTotalsAsTheCounterShowsThem();
    void ignoresTheMachineLocale_data();
    void ignoresTheMachineLocale();
    void writesDateAndTime();
};

void TestAmountText::writesPatterns_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("expected");
    const QString total = amount::totalPattern.toString();
    const QString line = amount::linePattern.toString();
    const QString receipt = amount::receiptPattern.toString();

    // The total pattern drops the integer zero, so amounts below one start with the comma, while
    // the line pattern further down writes 0,45.
    QTest::newRow("zero, total") << 0.0 << total << u",00"_s;
    QTest::newRow("below one, total") << 0.45 << total << u",45"_s;
    QTest::newRow("one, total") << 1.0 << total << u"1,00"_s;
    QTest::newRow("hundreds") << 100.0 << total << u"100,00"_s;
    QTest::newRow("a thousand") << 1000.0 << total << u"1.000,00"_s;
    QTest::newRow("grouped") << 1234.5 << total << u"1.234,50"_s;
    QTest::newRow("millions") << 1234567.0 << total << u"1.234.567,00"_s;
    QTest::newRow("past a billion") << 1234567890.12 << total << u"1.234.567.890,12"_s;
    QTest::newRow("past the placeholders") << 999999999999.99 << total << u"999.999.999.999,99"_s;
    // Rounding to kuruş turns 0.0049 into ,00 and 0.0051 into ,01; 0.996 rounds up across the
    // integer boundary to 1,00.
    QTest::newRow("just under a kurus half") << 0.0049 << total << u",00"_s;
    QTest::newRow("just over a kurus half") << 0.0051 << total << u",01"_s;
    QTest::newRow("rounds up to one") << 0.996 << total << u"1,00"_s;
    // 0.1 + 0.2 is 0.30000000000000004 in binary, which must still print as ,30.
    QTest::newRow("sum with binary error") << (0.1 + 0.2) << total << u",30"_s;
    QTest::newRow("negative") << -1.5 << total << u"-1,50"_s;
    // -0.001 rounds to zero and loses its minus sign.
    QTest::newRow("negative zero") << -0.001 << total << u",00"_s;
    QTest::newRow("below one, line") << 0.45 << line << u"0,45"_s;
    QTest::newRow("one, line") << 1.0 << line << u"1,00"_s;
    QTest::newRow("zero, line") << 0.0 << line << u"0,00"_s;
    QTest::newRow("receipt") << 6.75 << receipt << u"6,75 T.L."_s;
    QTest::newRow("receipt below one") << 0.5 << receipt << u",50 T.L."_s;
    QTest::newRow("receipt grouped") << 12345.6 << receipt << u"12.345,60 T.L."_s;
    // In a pattern '.' marks the decimals and ',' the grouping, while the written text swaps them:
    // #,##0 groups with dots and #.## puts a comma before the decimals.
    QTest::newRow("forced zeros") << 42.0 << u"0000"_s << u"0042"_s;
    QTest::newRow("short grouping pattern") << 1234567.0 << u"#,##0"_s << u"1.234.567"_s;
    // A comma with no placeholder after it is not grouping and is copied as text.
    QTest::newRow("comma outside placeholders is text") << 5.0 << u"#,"_s << u"5,"_s;
    QTest::newRow("empty below one") << 0.0 << u"#"_s << QString();
    QTest::newRow("rounded to one decimal") << 3.14159 << u"00.0"_s << u"03,1"_s;
    // Optional decimal places that are zero disappear but the comma stays, giving 5,; a 0 after a
    // # keeps its place, so 5.1 becomes 5,10.
    QTest::newRow("optional decimals dropped") << 5.0 << u"#.##"_s << u"5,"_s;
    QTest::newRow("optional decimal kept") << 5.1 << u"#.#0"_s << u"5,10"_s;
    QTest::newRow("literals around") << 7.0 << u"(#) adet"_s << u"(7) adet"_s;
    QTest::newRow("no placeholders") << 12.0 << u"TL "_s << u"TL 12"_s;
    // Values that cannot be written give an empty string.
    QTest::newRow("not a number") << std::nan("") << total << QString();
    QTest::newRow("infinite") << HUGE_VAL << total << QString();
}

void TestAmountText::writesPatterns() {
    QFETCH(double, value);
    QFETCH(QString, pattern);
    QFETCH(QString, expected);
    QCOMPARE(tutarmetin(value, pattern), expected);
}

void TestAmountText::readsAmountTexts_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("expected");
    QTest::newRow("one") << u"1,00"_s << 1.0;
    QTest::newRow("below one") << u"0,45"_s << 0.45;
    // The integer part may be empty or carry leading zeros, and a comma may end the text with
    // nothing after it.
    QTest::newRow("empty integer part") << u",45"_s << 0.45;
    QTest::newRow("grouped") << u"1.234,50"_s << 1234.5;
    QTest::newRow("grouped twice") << u"1.234.567,00"_s << 1234567.0;
    QTest::newRow("largest total") << u"999.999.999.999,99"_s << 999999999999.99;
    QTest::newRow("thirteen digits") << u"9.999.999.999.999,99"_s << 9999999999999.99;
    QTest::newRow("divisor") << u"2,2"_s << 2.2;
    QTest::newRow("zero literal") << u"0,00"_s << 0.0;
    QTest::newRow("zero written") << u",00"_s << 0.0;
    QTest::newRow("integer") << u"12"_s << 12.0;
    QTest::newRow("grouped integer") << u"1.234"_s << 1234.0;
    QTest::newRow("leading zeros") << u"007,5"_s << 7.5;
    QTest::newRow("bare comma after digits") << u"1,"_s << 1.0;
    QTest::newRow("many decimals") << u"0,125"_s << 0.125;
}

void TestAmountText::readsAmountTexts() {
    QFETCH(QString, text);
    QFETCH(double, expected);
    const auto value = tutarsayi(text);
    QVERIFY2(value.has_value(), qPrintable(text));
    QCOMPARE(*value, expected);
}

void TestAmountText::rejectsWhatIsNotAnAmount_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("letters") << u"abc"_s;
    QTest::newRow("two commas") << u"1,2,3"_s;
    QTest::newRow("double comma") << u"1,,0"_s;
    QTest::newRow("double minus") << u"--1"_s;
    QTest::newRow("minus") << u"-1"_s;
    QTest::newRow("plus") << u"+1"_s;
    QTest::newRow("inner blank") << u"1 2"_s;
    QTest::newRow("leading blank") << u" 1"_s;
    QTest::newRow("trailing blank") << u"1 "_s;
    QTest::newRow("nan") << u"nan"_s;
    QTest::newRow("inf") << u"inf"_s;
    QTest::newRow("exponent") << u"1e5"_s;
    QTest::newRow("decimal point") << u"1.5"_s;
    // After a first group of one to three digits, every dot must be followed by exactly three
    // digits: 12.34, 1.2345 and 1.234.56 fail, and 1234.567 fails for its four-digit lead.
    QTest::newRow("short group") << u"12.34"_s;
    QTest::newRow("long group") << u"1.2345"_s;
    QTest::newRow("short later group") << u"1.234.56"_s;
    QTest::newRow("long first group") << u"1234.567"_s;
    QTest::newRow("dot first") << u".5"_s;
    QTest::newRow("dot last") << u"1."_s;
    QTest::newRow("dot before comma") << u"1.,5"_s;
    QTest::newRow("dot in decimals") << u"1,5.0"_s;
    QTest::newRow("comma alone") << u","_s;
    QTest::newRow("dot alone") << u"."_s;
    QTest::newRow("other digits") << u"\u0661,00"_s;
    QTest::newRow("fourteen digits") << u"12345678901234"_s;
    // Thirteen integer digits as written, but rounding the third decimal carries it to fourteen,
    // which is refused.
    QTest::newRow("rounds to fourteen digits") << u"9.999.999.999.999,996"_s;
    QTest::newRow("sixteen digits") << u"1234567890123456"_s;
    QTest::newRow("a thousand digits") << QString(1000, u'9');
    QTest::newRow("a thousand decimals") << (u"0,"_s + QString(1000, u'5'));
}

void TestAmountText::rejectsWhatIsNotAnAmount() {
    QFETCH(QString, text);
    QCOMPARE(tutarsayi(text), std::nullopt);
}

void TestAmountText::roundTripKeepsEveryKurus() {
    // Every kuruş amount written with each pattern reads back as the same kuruş.
    QRandomGenerator random(20261212);
    QList<qint64> kurus{0, 1, 9, 10, 45, 99, 100, 101, 99999, 100000, 123456789, 99999999999999LL};
    // The fixed seed makes the 200000 random amounts the same on every run, each below 10^14 kuruş
    // so it fits twelve integer digits.
    for (int i = 0; i < 200000; ++i)
        kurus.append(qint64(random.bounded(quint64(100000000000000ULL))));
    for (const QStringView pattern :
         {amount::totalPattern, amount::linePattern, amount::receiptPattern}) {
        for (qint64 k : kurus) {
            QString text = tutarmetin(double(k) / 100.0, pattern);
            // The receipt pattern's suffix is chopped because reading refuses blanks and letters.
            if (text.endsWith(u" T.L."))
                text.chop(5);
            const auto back = tutarsayi(text);
            // llround of the value times 100 compares whole kuruş, so the binary error of reading
            // back does not count.
            QVERIFY2(back && std::llround(*back * 100.0) == k,
                     qPrintable(u"%1 -> %2"_s.arg(k).arg(text)));
        }
    }
}

void TestAmountText::addsTotalsAsTheCounterShowsThem() {
    // The sum comes back in the total pattern, so 0,45 becomes ,45 and 999,99 plus 0,01 carries
    // into a grouped 1.000,00; if either side cannot be read the result is empty.
    QCOMPARE(addToTotal(u"0,00", u"0,45"), u",45"_s);
    QCOMPARE(addToTotal(u",45", u"1,00"), u"1,45"_s);
    QCOMPARE(addToTotal(u"999,99", u"0,01"), u"1.000,00"_s);
    QCOMPARE(addToTotal(u"1,00", u"bir"), std::nullopt);
    QCOMPARE(addToTotal(u"", u"1,00"), std::nullopt);
}

void TestAmountText::ignoresTheMachineLocale_data() {
    QTest::addColumn<QLocale>("locale");
    QTest::newRow("C") << QLocale::c();
    QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates);
    QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany);
    QTest::newRow("Turkish") << QLocale(QLocale::Turkish, QLocale::Turkey);
}

void TestAmountText::ignoresTheMachineLocale() {
    QFETCH(QLocale, locale);
    // The current default is kept and restored before any comparison, since a failing QCOMPARE
    // returns at once and would leave the changed locale for the slots after it.
    const QLocale before;
    QLocale::setDefault(locale);
    const auto one = tutarsayi(u"1,00");
    const QString grouped = tutarmetin(1234.5, amount::totalPattern);
    const auto divisor = tutarsayi(u"2,2");
    QLocale::setDefault(before);
    QCOMPARE(one, 1.0);
    QCOMPARE(grouped, u"1.234,50"_s);
    QCOMPARE(divisor, 2.2);
}

void TestAmountText::writesDateAndTime() {
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // Single-digit day, month, hour, minute and second show the padding to two digits.
    const FixedClock clock(QDateTime(QDate(2026, 1, 5), QTime(9, 3, 7)));
    const QString date = dateText(clock);
    const QString time = timeText(clock);
    QLocale::setDefault(before);
    // The date is day.month.year and the time 24-hour, even with English United States as the
    // default locale.
    QCOMPARE(date, u"05.01.2026"_s);
    QCOMPARE(time, u"09:03:07"_s);
    const FixedClock evening(QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59)));
    QCOMPARE(timeText(evening), u"23:59:59"_s);
}

QTEST_GUILESS_MAIN(TestAmountText)
#include "tst_amounttext.moc"
