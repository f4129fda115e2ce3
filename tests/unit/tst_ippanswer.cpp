// The scheduler's answers as the printing reads them, fed from memory: any
// shape of answer the size limit lets through costs a bounded memory, and
// one past the limits of its parts is refused before libcups takes it in.
#include "print/ippexchange.h"

#include <QTest>

#include <cups/ipp.h>
#include <malloc.h>

namespace {
enum class Shape {
    Groups,      // a group tag again and again
    NoValues,    // attributes without a value
    Integers,    // small integer attributes
    EmptyValues, // one attribute with ever more empty values
    Collections, // a collection of one member, again and again
    LongNames,   // few attributes with the longest names and values
};

QByteArray header() {
    return QByteArray("\x02\x00\x00\x00\x00\x00\x00\x01", 8); // IPP 2.0, successful-ok, id 1
}

QByteArray attribute(char tag, const QByteArray& name, const QByteArray& value) {
    QByteArray a(1, tag);
    a += char(name.size() >> 8);
    a += char(name.size() & 0xff);
    a += name;
    a += char(value.size() >> 8);
    a += char(value.size() & 0xff);
    a += value;
    return a;
}

// An answer of `count` parts of the shape (as near as the shape allows).
QByteArray answerOf(Shape shape, int count) {
    QByteArray body = header();
    body += attribute('\x47', "attributes-charset", "utf-8"); // operation group is implied
    body.insert(8, '\x01');
    switch (shape) {
    case Shape::Groups:
        body += QByteArray(count, '\x04');
        break;
    case Shape::NoValues:
        body += '\x04';
        body += attribute('\x13', "no-value", {}).repeated(count);
        break;
    case Shape::Integers:
        body += '\x04' + attribute('\x21', "i", QByteArray(4, '\1')).repeated(count);
        break;
    case Shape::EmptyValues:
        body += '\x04' + attribute('\x44', "k", "v") + attribute('\x44', {}, {}).repeated(count);
        break;
    case Shape::Collections: {
        // begin, member name, member value, end: four parts a collection
        const QByteArray one = attribute('\x34', "c", {}) + attribute('\x4a', {}, "x") +
                               attribute('\x21', {}, QByteArray(4, '\1')) +
                               attribute('\x37', {}, {});
        body += '\x04' + one.repeated(count / 4);
        break;
    }
    case Shape::LongNames:
        body += '\x04';
        for (int i = 0; i < count; ++i)
            body += attribute('\x41', QByteArray(32000, 'a') + QByteArray::number(i),
                              QByteArray(32000, 'v'));
        break;
    }
    body += '\x03';
    return body;
}

qint64 heapInUse() {
    return qint64(mallinfo2().uordblks) + qint64(mallinfo2().hblkhd);
}
} // namespace

class TestIppAnswer : public QObject {
    Q_OBJECT
private slots:
    void anyShapeCostsBoundedMemory_data();
    void anyShapeCostsBoundedMemory();
    void malformedAnswersAreRefused_data();
    void malformedAnswersAreRefused();
    void aRealAnswerIsReadWhole();
};

void TestIppAnswer::anyShapeCostsBoundedMemory_data() {
    QTest::addColumn<Shape>("shape");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("taken");
    const int most = ippexchange::mostParts - 8; // room for the header's own parts
    const struct {
        const char* name;
        Shape shape;
    } shapes[] = {{"group tags", Shape::Groups},
                  {"attributes without value", Shape::NoValues},
                  {"integers", Shape::Integers},
                  {"empty values", Shape::EmptyValues},
                  {"collections", Shape::Collections}};
    for (const auto& [name, shape] : shapes) {
        // As many parts as an answer may have, and the 4 MiB's worth of them.
        QTest::newRow(qPrintable(QString::fromLatin1(name) + u" at the limit"))
            << shape << most << true;
        const qsizetype perThousand = answerOf(shape, 1000).size() - answerOf(shape, 0).size();
        const int filling =
            int((ippexchange::largestAnswer - 64) * 1000 / std::size_t(perThousand));
        QTest::newRow(qPrintable(QString::fromLatin1(name) + u" filling 4 MiB"))
            << shape << filling << false;
    }
    QTest::newRow("long names and values") << Shape::LongNames << 60 << true;
}

void TestIppAnswer::anyShapeCostsBoundedMemory() {
    QFETCH(Shape, shape);
    QFETCH(int, count);
    QFETCH(bool, taken);
    const QByteArray answer = answerOf(shape, count);
    QVERIFY2(std::size_t(answer.size()) <= ippexchange::largestAnswer,
             qPrintable(QString::number(answer.size())));
    const qint64 before = heapInUse();
    ipp_t* parsed = ippexchange::parse(answer);
    const qint64 grown = heapInUse() - before;
    ippDelete(parsed);
    qInfo("%lld bytes sent, %lld KiB taken", qint64(answer.size()), grown / 1024);
    QCOMPARE(parsed != nullptr, taken);
    QVERIFY2(grown < 32 * 1024 * 1024, qPrintable(QString::number(grown)));
}

void TestIppAnswer::malformedAnswersAreRefused_data() {
    QTest::addColumn<QByteArray>("answer");
    const QByteArray good = answerOf(Shape::Integers, 3);
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("the header alone") << header();
    QTest::newRow("no end of attributes") << good.chopped(1);
    QTest::newRow("cut in a value") << good.chopped(3);
    QTest::newRow("something after the end") << good + "x";
    QTest::newRow("a name longer than what is left")
        << header() + '\x01' + QByteArray("\x47\xff\xff", 3) + "abc" + '\x03';
    QTest::newRow("an extended tag cut short") << header() + '\x01' + '\x7f' + "\x00" + '\x03';
}

void TestIppAnswer::malformedAnswersAreRefused() {
    QFETCH(QByteArray, answer);
    QCOMPARE(ippexchange::partsOf(answer), -1);
    QVERIFY(!ippexchange::parse(answer));
}

void TestIppAnswer::aRealAnswerIsReadWhole() {
    // A queue's description: the attributes come out as they went in.
    QByteArray answer =
        header() + '\x01' + attribute('\x47', "attributes-charset", "utf-8") +
        attribute('\x48', "attributes-natural-language", "en") + '\x04' +
        attribute('\x42', "printer-name", "fis") +
        attribute('\x44', "media-default", "roll_max_80x3276.7mm") +
        attribute('\x21', "talvirek-receipt-timeout-default", QByteArray("\0\0\0\x0f", 4)) + '\x03';
    QCOMPARE(ippexchange::partsOf(answer), 7);
    ipp_t* parsed = ippexchange::parse(answer);
    QVERIFY(parsed);
    QCOMPARE(QByteArray(
                 ippGetString(ippFindAttribute(parsed, "printer-name", IPP_TAG_NAME), 0, nullptr)),
             QByteArray("fis"));
    QCOMPARE(QByteArray(ippGetString(ippFindAttribute(parsed, "media-default", IPP_TAG_KEYWORD), 0,
                                     nullptr)),
             QByteArray("roll_max_80x3276.7mm"));
    ippDelete(parsed);
}

QTEST_GUILESS_MAIN(TestIppAnswer)
#include "tst_ippanswer.moc"
