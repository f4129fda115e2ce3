/*
 * Tests the receipt: composing its text from a grid of sale lines, what the print button does with
 * a filled and an empty sale, that a reprint takes the clock's new time, and that a long receipt
 * drawn to PDF spans several pages. A FixedClock pinned to saleMoment makes the header's date and
 * time predictable. Screen builds a shown sale screen wired to that clock and to a recording
 * printer, whose documents list gathers each printed text. Message boxes are answered from the
 * answers() queue unless real boxes are asked for, and cleanup checks that queue after each test.
 */
#include "windowfixture.h"

#include "screen/widgets.h"

#include "print/receiptlayout.h"
#include "sale/receiptprinter.h"
#include "sale/receipttext.h"
#include "mock/fixedclock.h"
#include "sale/maker.h"
#include "screen/messagebox.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPdfWriter>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {
// header() expects this moment's date, written day.month.year, and its time hh:mm:ss as the
// default.
const QDateTime saleMoment(QDate(2026, 12, 12), QTime(14, 5, 9));

// The expected fixed heading with CRLF line ends; time is a parameter so the reprint test can
// expect a later time.
QString header(const QString& time = u"14:05:09"_s) {
    return u"\r\n\t\t  TALVIREK    \r\n Tarih 12.12.2026\r\n Saat "_s + time +
           u"\r\n Kasiyer  : www.talvirek.example \r\n Müşteri :PEŞİN MÜŞTERİ\r\n\r\n"_s;
}

// The sale's moment, set before the screen that reads it is built.
struct SaleClock {
    // Held in a base rather than a member of Screen because bases are built in declaration order,
    // so clock exists when ShownScreen's constructor is handed its address.
    FixedClock clock{saleMoment};
};

// The screen at the moment of the sale, printing to the recording printer.
struct Screen : SaleClock, ShownScreen {
    // With real message boxes, or with answers() in their place.
    explicit Screen(bool realBoxes = false)
        : ShownScreen(Setup{.boxes = realBoxes ? RealBoxes : QueuedAnswers, .clock = &clock}) {}
    // Clicks the print button as a user would, so the whole slot path runs, message box included.
    void press() { QTest::mouseClick(find<QPushButton>(u"nakit"_s), Qt::LeftButton); }
    // The hidden buffer keeps the last composed receipt; tests compare it with what the printer
    // received.
    QString buffer() { return find<ReceiptBuffer>(u"Text33"_s)->text(); }
};
} // namespace

class TestReceipt : public QObject {
    Q_OBJECT
private slots:
    // Fails the test if a queued answer was never used or a box appeared with none waiting.
    void cleanup() { QVERIFY(answers().settled()); }
    void composesTheReceipt_data();
    void composesTheReceipt();
    void emptySaleSaysSoAndPrintsNothing();
    void printsAgainWithAFreshTime();
    void longReceiptFlowsOntoMorePages();
};

void TestReceipt::composesTheReceipt_data() {
    QTest::addColumn<QStringList>("lines"); // name|amount|price per line
    QTest::addColumn<QString>("body");
    // The leading zero is dropped: an amount of 0,45 is written ",45", and the quantity reads
    // 1.000 ADET.
    QTest::newRow("one egg") << QStringList{u"YUMURTA|0,45|0,45"_s}
                             << u"YUMURTA\r\n1.000 ADET ,45 T.L.\r\n\r\n\tTOPLAM TUTAR  :\t,45"_s;
    QTest::newRow("one scan")
        << QStringList{u"BARKODLU ÜRÜN|1,00|1,00"_s}
        << u"BARKODLU ÜRÜN\r\n1.000 ADET 1,00 T.L.\r\n\r\n\tTOPLAM TUTAR  :\t1,00"_s;
    // The total is the sum of the third fields: 0,45 + 12,00 + 1,00 = 13,45.
    QTest::newRow("several")
        << QStringList{u"YUMURTA|0,45|0,45"_s, u"BROKOLİ|12,00|12,00"_s,
                       u"BARKODLU ÜRÜN|1,00|1,00"_s}
        << u"YUMURTA\r\n1.000 ADET ,45 T.L.\r\nBROKOLİ\r\n1.000 ADET 12,00 T.L.\r\n"
           u"BARKODLU ÜRÜN\r\n1.000 ADET 1,00 T.L.\r\n\r\n\tTOPLAM TUTAR  :\t13,45"_s;
    // A dot groups thousands on input, and the total keeps that grouping.
    QTest::newRow("grouped amount")
        << QStringList{u"TARTI|1.234,50|1.234,50"_s}
        << u"TARTI\r\n1.000 ADET 1.234,50 T.L.\r\n\r\n\tTOPLAM TUTAR  :\t1.234,50"_s;
    // The unparsable second field leaves BOZUK with an empty line in place of its quantity, yet
    // its third field still counts: 1,00 + 0,50 = 1,50.
    QTest::newRow("unreadable amount is left out")
        << QStringList{u"BOZUK|on lira|1,00"_s, u"LİMON|0,50|0,50"_s}
        << u"BOZUK\r\n\r\nLİMON\r\n1.000 ADET ,50 T.L.\r\n\r\n\tTOPLAM TUTAR  :\t1,50"_s;
}

void TestReceipt::composesTheReceipt() {
    QFETCH(QStringList, lines);
    QFETCH(QString, body);
    SaleGrid grid;
    // The grid is prepared before any satirekle call, in every test that builds a grid by hand.
    grid.tablohazirla();
    for (const QString& line : lines) {
        const QStringList f = line.split(u'|');
        grid.satirekle(u"1"_s, f[0], f[1], f[2]);
    }
    const FixedClock clock(saleMoment);
    // The whole text, heading included, must match exactly, down to each CRLF and tab.
    QCOMPARE(receiptText(grid, clock, maker::hostName()), header() + body);
}

void TestReceipt::emptySaleSaysSoAndPrintsNothing() {
    Screen s;
    s.satis.grid().satirekle(u"2"_s, u"YUMURTA"_s, u"0,45"_s, u"0,45"_s);
    // A first print with one line, so there is an earlier receipt for the empty press to leave
    // alone.
    s.press();
    const QString previous = s.buffer();
    QVERIFY(previous.contains(u"YUMURTA"_s));
    s.satis.satistemizle();

    // Counted before pressing, so exactly one box is expected from the press on the empty sale.
    const int asked = answers().shown;
    s.press();
    QCOMPARE(answers().shown, asked + 1);
    QCOMPARE(answers().lastText, u"Önce satış yapın"_s);
    // Still only the first print: the empty sale sends nothing to the printer.
    QCOMPARE(s.printer.documents.size(), 1);
    QCOMPARE(s.buffer(), previous);
    QCOMPARE(focusName(&s.satis), u"barkod"_s);

    // The real box: one Tamam button, no icon, the application title.
    Screen real(true);
    QString title, button;
    // Starts as Warning so the NoIcon check passes only if the box itself set it; buttons starts
    // at 0 likewise.
    QMessageBox::Icon icon = QMessageBox::Warning;
    int buttons = 0;
    whenBoxOpens([&](QMessageBox* box) {
        title = box->windowTitle();
        icon = box->icon();
        buttons = int(box->buttons().size());
        button = box->buttons().value(0)->text();
        // Closing the box from the hook lets press() return.
        box->buttons().value(0)->click();
    });
    real.press();
    QCOMPARE(title, u"TALVIREK"_s);
    QCOMPARE(icon, QMessageBox::NoIcon);
    QCOMPARE(buttons, 1);
    QCOMPARE(button, u"Tamam"_s);
    QCOMPARE(real.printer.documents.size(), 0);
}

void TestReceipt::printsAgainWithAFreshTime() {
    Screen s;
    // The quick key and the scanned code give the two lines the expected body lists.
    QTest::mouseClick(s.satis.findChild<QWidget*>(u"hizlitus2a"_s), Qt::LeftButton);
    typeText(&s.satis, u"8690504"_s);
    QTest::keyClick(s.satis.findChild<QLineEdit*>(u"barkod"_s), Qt::Key_Return);
    s.press();
    // 14:05:09 plus 75 seconds gives the 14:06:24 expected in the second heading.
    s.clock.set(saleMoment.addSecs(75));
    s.press();
    QCOMPARE(s.printer.documents.size(), 2);
    const QString body =
        u"YUMURTA\r\n1.000 ADET ,45 T.L.\r\nBARKODLU ÜRÜN\r\n1.000 ADET 1,00 T.L.\r\n"
        u"\r\n\tTOPLAM TUTAR  :\t1,45"_s;
    QCOMPARE(s.printer.documents.at(0), header() + body);
    QCOMPARE(s.printer.documents.at(1), header(u"14:06:24"_s) + body);
    QCOMPARE(s.buffer(), s.printer.documents.at(1));
    // Printing leaves the sale as it was: two lines, total 1,45.
    QCOMPARE(s.satis.grid().lineCount(), 2);
    QCOMPARE(s.satis.grid().total(), u"1,45"_s);
    QCOMPARE(focusName(&s.satis), u"barkod"_s);
}

void TestReceipt::longReceiptFlowsOntoMorePages() {
    const QString pdftotext = QStandardPaths::findExecutable(u"pdftotext"_s);
    if (pdftotext.isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
    SaleGrid grid;
    grid.tablohazirla();
    // Numbers are zero-padded to three digits so no name is a substring of another (ÜRÜN 001 is
    // not inside ÜRÜN 010), making each contains() check below meaningful.
    for (int i = 1; i <= 200; ++i)
        grid.satirekle(QString::number(i), u"ÜRÜN %1"_s.arg(i, 3, 10, QChar(u'0')), u"1,00"_s,
                       u"1,00"_s);
    const QString text = receiptText(grid, FixedClock(saleMoment), maker::hostName());

    QTemporaryDir dir;
    const QString pdf = dir.filePath(u"fis.pdf"_s);
    int pages = 0;
    {
        QPdfWriter writer(pdf);
        writer.setPageSize(QPageSize(QPageSize::A4));
        QPainter painter(&writer);
        // drawReceipt returns the number of pages it drew.
        pages = drawReceipt(painter, writer, text);
    }
    QVERIFY(pages > 1);
    QProcess extract;
    // -layout keeps each line's text together; "-" sends the text to standard output.
    extract.start(pdftotext, {u"-layout"_s, pdf, u"-"_s});
    QVERIFY(extract.waitForFinished(30000));
    const QString printed = QString::fromUtf8(extract.readAllStandardOutput());
    // pdftotext ends every page with a form feed, so their count must equal the pages drawn.
    QCOMPARE(printed.count(u'\f'), pages);
    QVERIFY(printed.contains(u"MÜŞTERİ"_s));
    for (int i = 1; i <= 200; ++i)
        QVERIFY2(printed.contains(u"ÜRÜN %1"_s.arg(i, 3, 10, QChar(u'0'))),
                 qPrintable(QString::number(i)));
    QVERIFY(printed.contains(u"TOPLAM TUTAR"_s));
    // 200 lines of 1,00 give 200,00; on failure the message shows the output's tail.
    QVERIFY2(printed.contains(u"200,00"_s), qPrintable(printed.right(300)));
}

QTEST_MAIN(TestReceipt)
#include "tst_receipt.moc"
