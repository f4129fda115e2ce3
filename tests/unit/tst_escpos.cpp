// The ESC/POS bytes a raw receipt printer gets, worked out by hand from the
// command set and the code page 857 table.

#include "print/escpos.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {
const QByteArray start("\x1b@\x1bt\x0d", 5); // initialise, code page 857 as table 13
// Split into two literals because a hex escape takes every hex digit that follows, so one string
// would fold the next letter into the escape.
const QByteArray feedAndCut("\x1b"
                            "d\x04\x1dV\x01");
} // namespace

class TestEscPos : public QObject {
    Q_OBJECT
private slots:
    void receipt_data();
    void receipt();
};

void TestEscPos::receipt_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("codePage");
    QTest::addColumn<bool>("cut");
    QTest::addColumn<bool>("drawer");
    QTest::addColumn<QByteArray>("bytes");

    // EKMEK fills columns 0 to 4, so the tab pads with three blanks up to the stop at column 8
    // before 1,00.
    QTest::newRow("a line with a TAB: stops every 48 / 6 = 8 characters")
        << u"EKMEK\t1,00"_s << 48 << 13 << true << false
        << start + "EKMEK   1,00\n" + feedAndCut;
    // The CR LF pair comes out as a single newline and the control character vanishes, joining B
    // and C.
    QTest::newRow("lines end in CR LF; control characters dropped")
        << u"A\r\nB\u0001C"_s << 48 << 13 << true << false << start + "A\nBC\n" + feedAndCut;
    QTest::newRow("Turkish letters in code page 857")
        << u"ŞİĞ ÇÖÜ şığ çöü"_s << 48 << 13 << true << false
        << start + QByteArray("\x9e\x98\xa6 \x80\x99\x9a \x9f\x8d\xa7 \x87\x94\x81\n") + feedAndCut;
    QTest::newRow("a character the page lacks becomes ?")
        << u"5 €"_s << 48 << 13 << true << false << start + "5 ?\n" + feedAndCut;
    // The break falls after the blank, which stays at the end of the first line; BBBB CC is 7
    // characters and fits the second.
    QTest::newRow("wrapped at a blank on 8 columns")
        << u"AAAA BBBB CC"_s << 8 << 13 << true << false
        << start + "AAAA \nBBBB CC\n" + feedAndCut;
    QTest::newRow("a word longer than the line is cut at the column")
        << u"ABCDEFGHIJ"_s << 8 << 13 << true << false << start + "ABCDEFGH\nIJ\n" + feedAndCut;
    // Three columns give the same bytes as eight, which is how the floor shows.
    QTest::newRow("fewer than 8 columns count as 8")
        << u"ABCDEFGHIJ"_s << 3 << 13 << true << false << start + "ABCDEFGH\nIJ\n" + feedAndCut;
    // The explicit length 5 is needed because the table number is a zero byte, which would
    // otherwise end the string early.
    QTest::newRow("another table number for the code page")
        << u"A"_s << 48 << 0 << true << false
        << QByteArray("\x1b@\x1bt\x00", 5) + "A\n" + feedAndCut;
    QTest::newRow("no cutter: feed only")
        << u"A"_s << 48 << 13 << false << false << start + "A\n\x1b" "d\x04";
    QTest::newRow("the drawer pulse before the feed and the cut")
        << u"A"_s << 48 << 13 << true << true
        << start + "A\n" + QByteArray("\x1bp\x00\x19\xfa", 5) + feedAndCut;
}

void TestEscPos::receipt() {
    QFETCH(QString, text);
    QFETCH(int, columns);
    QFETCH(int, codePage);
    QFETCH(bool, cut);
    QFETCH(bool, drawer);
    QFETCH(QByteArray, bytes);
    EscPosSettings settings;
    settings.columns = columns;
    settings.codePage = codePage;
    settings.cut = cut;
    settings.drawer = drawer;
    // Both sides go through toHex with a separator so a failure prints the two byte runs as
    // readable, byte-aligned hex.
    QCOMPARE(escposReceipt(text, settings).toHex(' '), bytes.toHex(' '));
}

QTEST_APPLESS_MAIN(TestEscPos)
#include "tst_escpos.moc"
