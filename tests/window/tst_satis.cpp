/*
 * Tests the sale screen built by ShownScreen: its opening state, where each control sits and how
 * fonts scale as the window resizes, the total label's text, colour and fit, the grid's column
 * widths and cell fitting, the clear, close and logo controls, that focus returns to the barcode
 * field, and the grid's scrolling and painting. Message boxes are answered from the answers()
 * queue, or, for a screen built with real boxes, by a whenBoxOpens hook acting on the box itself.
 * cleanup checks the queue is settled and empties openedAddresses, which collects each address the
 * screen asks to open.
 */
#include "windowfixture.h"

#include "screen/cellfit.h"

#include "mock/queuedanswers.h"
#include "sale/maker.h"
#include "scan/scankeeper.h"
#include "screen/activeresize.h"
#include "screen/layouttable.h"
#include "screen/messagebox.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTableView>
#include <QTimer>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {
// Each line costs 1,00, so count lines make a total of count,00; three lines give the 3,00
// clearAsksFirst expects.
void addLines(Satis& satis, int count) {
    for (int i = 0; i < count; ++i)
        satis.grid().satirekle(QString::number(i), u"EKMEK"_s, u"1,00"_s, u"1,00"_s);
}

} // namespace

class TestSatis : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void opensReadyForASale();
    void placesEveryControl_data();
    void placesEveryControl();
    void scalesFontsWithTheWindow();
    void totalFollowsTheSale();
    void longTotalShrinksToFit();
    void gridColumnsShareItsWidth_data();
    void gridColumnsShareItsWidth();
    void codeReadsWholeInItsCell_data();
    void codeReadsWholeInItsCell();
    void clearAsksFirst_data();
    void clearAsksFirst();
    void realQuestionBoxSpeaksTurkish();
    void closeEndsTheProgram();
    void logoOpensTheMakersPage();
    void focusStaysInTheBarcodeField_data();
    void focusStaysInTheBarcodeField();
    void newestLineStaysInView();
    void gridScrollBarWorksWhereItIsDrawn();
    void gridOnScreenMatchesAFullRepaint();
};

void TestSatis::cleanup() {
    QVERIFY2(answers().settled(), "a message box met no answer, or an answer met no box");
    // Emptied so the next test's logo click counts from zero.
    openedAddresses().clear();
}

void TestSatis::opensReadyForASale() {
    ShownScreen s;
    QCOMPARE(s.satis.windowTitle(), u"TALVIREK TEST PROGRAMI"_s);
    // The window offers neither a maximise nor a minimise button.
    QVERIFY(!(s.satis.windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(!(s.satis.windowFlags() & Qt::WindowMinimizeButtonHint));
    QCOMPARE(s.find<QLabel>(u"toplam"_s)->text(), u"0,00"_s);
    QCOMPARE(s.find<QLabel>(u"Label4_1"_s)->text(), u"TOPLAM"_s);
    QCOMPARE(s.find<QLabel>(u"Label4_0"_s)->text(), u"BARKOD OKUT"_s);
    QCOMPARE(s.find<QPushButton>(u"nakit"_s)->text(), u"YAZDIR"_s);
    QCOMPARE(s.find<QPushButton>(u"satisiptal"_s)->text(), u"TEMİZLE"_s);
    QCOMPARE(s.find<QPushButton>(u"kaapt"_s)->text(), u"KAPAT"_s);
    QVERIFY(!s.find<QWidget>(u"Text33"_s)->isVisible());
    auto* view = s.find<QTableView>(u"satisekrani1"_s);
    QCOMPARE(view->model()->rowCount(), 1);
    QCOMPARE(view->model()->headerData(1, Qt::Horizontal).toString(), u"BARKOD"_s);
    QCOMPARE(view->model()->headerData(2, Qt::Horizontal).toString(), u"ÜRÜN ADI"_s);
    QCOMPARE(view->model()->headerData(3, Qt::Horizontal).toString(), u"TOPLAM"_s);
    // The first column's 15 design twips come to 1 px at the window's opening width.
    QCOMPARE(view->columnWidth(0), 1);
    // Polled rather than checked once, since focus may settle only after the window is shown.
    QTRY_COMPARE(focusName(&s.satis), u"barkod"_s);
}

void TestSatis::placesEveryControl_data() {
    // Worked out by hand from the design table: each edge of a control, in
    // twips from the window's corner, times the window's pixels over its
    // design twips (15015 x 10620), rounded; children relative to their frame.
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QRect>("expected");
    // At this size both ratios are exactly one fifteenth (1001/15015 and 708/10620), so Frame1's
    // 609 px is 9135 twips, the width the grid's columns divide.
    QTest::newRow("1001x708 Frame1") << QSize(1001, 708) << u"Frame1"_s << QRect(0, 0, 609, 225);
    QTest::newRow("1001x708 toplam") << QSize(1001, 708) << u"toplam"_s << QRect(24, 16, 561, 97);
    QTest::newRow("1001x708 barkod") << QSize(1001, 708) << u"barkod"_s << QRect(24, 144, 557, 53);
    QTest::newRow("1001x708 satisekrani1")
        << QSize(1001, 708) << u"satisekrani1"_s << QRect(0, 224, 609, 404);
    QTest::newRow("1001x708 hizliurunlerim")
        << QSize(1001, 708) << u"hizliurunlerim"_s << QRect(608, 0, 391, 630);
    QTest::newRow("1001x708 hizlitus1a")
        << QSize(1001, 708) << u"hizlitus1a"_s << QRect(4, 10, 125, 83);
    QTest::newRow("1001x708 hizlitus18a")
        << QSize(1001, 708) << u"hizlitus18a"_s << QRect(260, 438, 125, 83);
    QTest::newRow("1001x708 Image3") << QSize(1001, 708) << u"Image3"_s << QRect(8, 525, 377, 99);
    QTest::newRow("1001x708 nakit") << QSize(1001, 708) << u"nakit"_s << QRect(0, 632, 217, 77);
    QTest::newRow("1001x708 satisiptal")
        << QSize(1001, 708) << u"satisiptal"_s << QRect(224, 632, 201, 77);
    // At every size, kaapt's left edge plus its width meets the window's right edge: 432 + 569 =
    // 1001, 590 + 776 = 1366, 829 + 1091 = 1920.
    QTest::newRow("1001x708 kaapt") << QSize(1001, 708) << u"kaapt"_s << QRect(432, 632, 569, 77);
    QTest::newRow("1366x740 Frame1") << QSize(1366, 740) << u"Frame1"_s << QRect(0, 0, 831, 235);
    QTest::newRow("1366x740 toplam") << QSize(1366, 740) << u"toplam"_s << QRect(33, 17, 765, 101);
    QTest::newRow("1366x740 barkod") << QSize(1366, 740) << u"barkod"_s << QRect(33, 151, 760, 55);
    QTest::newRow("1366x740 satisekrani1")
        << QSize(1366, 740) << u"satisekrani1"_s << QRect(0, 234, 831, 422);
    QTest::newRow("1366x740 hizliurunlerim")
        << QSize(1366, 740) << u"hizliurunlerim"_s << QRect(830, 0, 533, 658);
    QTest::newRow("1366x740 hizlitus1a")
        << QSize(1366, 740) << u"hizlitus1a"_s << QRect(5, 10, 171, 87);
    QTest::newRow("1366x740 hizlitus18a")
        << QSize(1366, 740) << u"hizlitus18a"_s << QRect(355, 458, 170, 87);
    QTest::newRow("1366x740 Image3") << QSize(1366, 740) << u"Image3"_s << QRect(11, 548, 514, 104);
    QTest::newRow("1366x740 nakit") << QSize(1366, 740) << u"nakit"_s << QRect(0, 661, 296, 80);
    QTest::newRow("1366x740 satisiptal")
        << QSize(1366, 740) << u"satisiptal"_s << QRect(306, 661, 274, 80);
    QTest::newRow("1366x740 kaapt") << QSize(1366, 740) << u"kaapt"_s << QRect(590, 661, 776, 80);
    QTest::newRow("1920x1050 Frame1") << QSize(1920, 1050) << u"Frame1"_s << QRect(0, 0, 1168, 334);
    QTest::newRow("1920x1050 toplam")
        << QSize(1920, 1050) << u"toplam"_s << QRect(46, 24, 1076, 144);
    QTest::newRow("1920x1050 barkod")
        << QSize(1920, 1050) << u"barkod"_s << QRect(46, 214, 1068, 78);
    QTest::newRow("1920x1050 satisekrani1")
        << QSize(1920, 1050) << u"satisekrani1"_s << QRect(0, 332, 1168, 599);
    QTest::newRow("1920x1050 hizliurunlerim")
        << QSize(1920, 1050) << u"hizliurunlerim"_s << QRect(1166, 0, 750, 934);
    QTest::newRow("1920x1050 hizlitus1a")
        << QSize(1920, 1050) << u"hizlitus1a"_s << QRect(8, 15, 240, 123);
    QTest::newRow("1920x1050 hizlitus18a")
        << QSize(1920, 1050) << u"hizlitus18a"_s << QRect(499, 650, 240, 123);
    QTest::newRow("1920x1050 Image3")
        << QSize(1920, 1050) << u"Image3"_s << QRect(16, 778, 723, 147);
    QTest::newRow("1920x1050 nakit") << QSize(1920, 1050) << u"nakit"_s << QRect(0, 937, 416, 114);
    QTest::newRow("1920x1050 satisiptal")
        << QSize(1920, 1050) << u"satisiptal"_s << QRect(430, 937, 385, 114);
    QTest::newRow("1920x1050 kaapt")
        << QSize(1920, 1050) << u"kaapt"_s << QRect(829, 937, 1091, 114);
}

void TestSatis::placesEveryControl() {
    QFETCH(QSize, size);
    QFETCH(QString, control);
    QFETCH(QRect, expected);
    ShownScreen s;
    s.satis.resize(size);
    // Waits for the resize to take effect before reading geometry, since controls are placed in
    // answer to it.
    QTRY_COMPARE(s.satis.size(), size);
    QCOMPARE(s.find<QWidget>(control)->geometry(), expected);
}

void TestSatis::scalesFontsWithTheWindow() {
    ShownScreen s;
    s.satis.resize(1001, 708);
    // At the design size the total label's font is 96 px.
    QTRY_COMPARE(s.find<QWidget>(u"toplam"_s)->font().pixelSize(), 96);
    QCOMPARE(s.find<QWidget>(u"toplam"_s)->font().family(), u"Times New Roman"_s);
    QVERIFY(s.find<QWidget>(u"toplam"_s)->font().bold());
    QCOMPARE(s.find<QWidget>(u"barkod"_s)->font().pixelSize(), 45);
    QCOMPARE(s.find<QWidget>(u"nakit"_s)->font().pixelSize(), 32);
    QCOMPARE(s.find<QWidget>(u"satisekrani1"_s)->font().pixelSize(), 24);
    // The grid's header row in the grid's font, once a line has come.
    s.satis.grid().addScan(u"8690504123456"_s);
    // Lets pending events run so the new line and its header reach the view.
    QCoreApplication::processEvents();
    const QFont header = s.find<QTableView>(u"satisekrani1"_s)->horizontalHeader()->font();
    QCOMPARE(header.pixelSize(), 24);
    QCOMPARE(header.family(), u"Times New Roman"_s);
    s.satis.resize(2002, 1416);
    // Twice the design size on both axes doubles the font: 96 becomes 192.
    QTRY_COMPARE(s.find<QWidget>(u"toplam"_s)->font().pixelSize(), 192);
    // Wider than tall: fonts follow the smaller scale.
    s.satis.resize(2002, 708);
    // Width is twice the design, height once: the smaller scale, 1, leaves the font at 96 px.
    QTRY_COMPARE(s.find<QWidget>(u"toplam"_s)->font().pixelSize(), 96);
}

void TestSatis::totalFollowsTheSale() {
    ShownScreen s;
    s.satis.grid().satirekle(u"2"_s, u"YUMURTA"_s, u"0,45"_s, u"0,45"_s);
    // A total below one drops its leading zero, as on the receipt.
    QCOMPARE(s.find<QLabel>(u"toplam"_s)->text(), u",45"_s);
    addLines(s.satis, 1);
    // 0,45 + 1,00 = 1,45.
    QCOMPARE(s.find<QLabel>(u"toplam"_s)->text(), u"1,45"_s);
    QPalette::ColorRole role = s.find<QLabel>(u"toplam"_s)->foregroundRole();
    QCOMPARE(s.find<QLabel>(u"toplam"_s)->palette().color(role), QColor(255, 0, 0));
}

void TestSatis::longTotalShrinksToFit() {
    ShownScreen s;
    auto* toplam = s.find<QLabel>(u"toplam"_s);
    // Marks each pixel column of the label's picture that has any strongly red pixel; the
    // thresholds leave room for antialiased edges.
    auto redColumns = [&] {
        const QImage picture = toplam->grab().toImage();
        QList<bool> red(picture.width());
        for (int x = 0; x < picture.width(); ++x)
            for (int y = 0; y < picture.height() && !red[x]; ++y) {
                const QColor c = picture.pixelColor(x, y);
                red[x] = c.red() > 200 && c.green() < 80 && c.blue() < 80;
            }
        return red;
    };
    // Seventeen characters at the total's full size would be far wider than the label.
    s.satis.grid().satirekle(u"1"_s, u"X"_s, u"9.999.999.999,99"_s, u"9.999.999.999,99"_s);
    s.satis.grid().satirekle(u"1"_s, u"X"_s, u"9.999.999.999,99"_s, u"9.999.999.999,99"_s);
    QCOMPARE(toplam->text(), u"19.999.999.999,98"_s);
    const QList<bool> red = redColumns();
    QVERIFY(red.contains(true));
    // Clear first and last columns mean the text is not clipped at either side of the label.
    QVERIFY2(!red.first() && !red.last(), "the total is cut off at the label's edge");
    // Drawn across most of the label, not shrunk to a speck.
    QVERIFY(red.lastIndexOf(true) - red.indexOf(true) > toplam->width() / 2);
}

void TestSatis::gridColumnsShareItsWidth_data() {
    // Design widths in twips: 15, a quarter of 9135 (2284), 9135 / 2,2 (4152),
    // a quarter; in pixels at the window's width over 15015 twips, rounded.
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QList<int>>("widths");
    // 2284 × 1001 / 15015 = 152.3 and 4152 / 15 = 276.8, rounding to 152 and 277.
    QTest::newRow("design size") << QSize(1001, 708) << QList<int>{1, 152, 277, 152};
    // At 1366 px: 15 twips give 1.4, 2284 give 207.8 and 4152 give 377.7, rounding to 1, 208 and
    // 378.
    QTest::newRow("1366x740") << QSize(1366, 740) << QList<int>{1, 208, 378, 208};
}

void TestSatis::gridColumnsShareItsWidth() {
    QFETCH(QSize, size);
    QFETCH(QList<int>, widths);
    ShownScreen s;
    s.satis.resize(size);
    // Column widths are read only once the window has its new size.
    QTRY_COMPARE(s.satis.size(), size);
    auto* view = s.find<QTableView>(u"satisekrani1"_s);
    QList<int> shown;
    for (int c = 0; c < 4; ++c)
        shown.append(view->columnWidth(c));
    QCOMPARE(shown, widths);
}

void TestSatis::codeReadsWholeInItsCell_data() {
    QTest::addColumn<QSize>("size");
    // Sizes with different aspect ratios, from small to wide.
    QTest::newRow("800x600") << QSize(800, 600);
    QTest::newRow("1024x768 (4:3)") << QSize(1024, 768);
    QTest::newRow("1280x1024 (5:4)") << QSize(1280, 1024);
    QTest::newRow("1366x768") << QSize(1366, 768);
}

void TestSatis::codeReadsWholeInItsCell() {
    // A 13-digit code in the code column, drawn whole in a size no smaller
    // than the least the cells go down to.
    QFETCH(QSize, size);
    ShownScreen s;
    s.satis.resize(size);
    QTRY_COMPARE(s.satis.size(), size);
    const QString code = u"8690504123456"_s;
    typeText(&s.satis, code);
    // Return enters the typed code as a line of the sale.
    QTest::keyClick(s.find<QLineEdit>(u"barkod"_s), Qt::Key_Return);
    auto* view = s.find<QTableView>(u"satisekrani1"_s);
    QModelIndex cell;
    // Searches the whole model for the cell showing the code; with more than one match the last
    // wins.
    for (int r = 0; r < view->model()->rowCount(); ++r)
        for (int c = 0; c < view->model()->columnCount(); ++c)
            if (view->model()->index(r, c).data().toString() == code)
                cell = view->model()->index(r, c);
    QVERIFY(cell.isValid());
    const int width = view->visualRect(cell).width() - 2 * 4; // less the cell's padding
    // The font the cell would use to fit the code in the width left after padding.
    const QFont font = cellfit::fittingFont(code, view->font(), width);
    QVERIFY2(
        QFontMetrics(font).horizontalAdvance(code) <= width,
        qPrintable(u"%1 px in %2"_s.arg(QFontMetrics(font).horizontalAdvance(code)).arg(width)));
    // fittingFont may give its size in pixels or in points, so the scale is taken in whichever
    // unit is set.
    const qreal scale = font.pixelSize() > 0 ? qreal(font.pixelSize()) / view->font().pixelSize()
                                             : font.pointSizeF() / view->font().pointSizeF();
    // The 0.01 allows for font sizes being rounded.
    QVERIFY2(scale >= cellfit::leastScale - 0.01, qPrintable(QString::number(scale)));
    // Logged for each size so the actual room and scale can be seen in the test output.
    qInfo("%dx%d: the code's column %d px, the code drawn at %.0f%% of the grid's font",
          size.width(), size.height(), width, scale * 100);
}

void TestSatis::clearAsksFirst_data() {
    QTest::addColumn<bool>("yes");
    QTest::newRow("answered Hayır: the sale stays") << false;
    QTest::newRow("answered Evet: a new sale") << true;
}

void TestSatis::clearAsksFirst() {
    QFETCH(bool, yes);
    ShownScreen s;
    addLines(s.satis, 3);
    // A partial code left in the barcode field shows whether clearing empties it.
    typeText(&s.satis, u"8690"_s);
    answers().answerNext(yes);
    // Counted before the click, so exactly one question is expected.
    const int asked = answers().shown;
    // A person touches TEMİZLE a moment after the last key (sooner, a scanner
    // may still be typing, and the question waits for its end).
    QTest::qWait(ScanKeeper::scannerGapMs + 20);
    QTest::mouseClick(s.find<QPushButton>(u"satisiptal"_s), Qt::LeftButton);
    QCOMPARE(answers().shown, asked + 1);
    QCOMPARE(answers().lastText, u"  SATIŞ İPTAL EDİLSİNMİ  ?  "_s);
    const SaleGrid& grid = s.satis.grid();
    // rows() counts the heading row and an empty row beyond the lines: 1 + 3 + 1 = 5 kept, 2 after
    // clearing; the current row is that empty one.
    QCOMPARE(grid.rows(), yes ? 2 : 5);
    QCOMPARE(grid.row(), yes ? 1 : 4);
    QCOMPARE(grid.total(), yes ? u"0,00"_s : u"3,00"_s);
    QCOMPARE(s.find<QLabel>(u"toplam"_s)->text(), grid.total());
    // The heading row survives clearing.
    QCOMPARE(grid.cell(0, 2), u"ÜRÜN ADI"_s);
    QCOMPARE(grid.cell(1, 1).isEmpty(), yes);
    // Evet also empties the partial code; Hayır leaves it.
    QCOMPARE(s.find<QLineEdit>(u"barkod"_s)->text(), yes ? QString() : u"8690"_s);
    QCOMPARE(focusName(&s.satis), u"barkod"_s);
}

void TestSatis::realQuestionBoxSpeaksTurkish() {
    // Built from the source tree with real message boxes instead of queued answers.
    ShownScreen s(QStringLiteral(TALVIREK_SOURCE_DIR), ShownScreen::RealBoxes);
    addLines(s.satis, 2);
    QString title, yes, no, defaultText;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // Installs a hook that records the box and answers it, then clicks TEMİZLE; pressYes is copied
    // so each hook keeps its own answer.
    auto answer = [&](bool pressYes) {
        whenBoxOpens([&, pressYes](QMessageBox* box) {
            title = box->windowTitle();
            icon = box->icon();
            yes = box->button(QMessageBox::Yes)->text();
            no = box->button(QMessageBox::No)->text();
            defaultText = box->defaultButton()->text();
            if (pressYes) {
                QTest::qWait(300);                    // read first: a key sooner answers nothing
                // Return presses the default button, which is checked below to be Evet.
                QTest::keyClick(box, Qt::Key_Return); // the default button
            } else
                QTest::mouseClick(box->button(QMessageBox::No), Qt::LeftButton);
        });
        QTest::mouseClick(s.find<QPushButton>(u"satisiptal"_s), Qt::LeftButton);
    };
    answer(false);
    QCOMPARE(title, u"TALVIREK"_s);
    // The question carries a warning icon, unlike the print box in the receipt tests, which has
    // none.
    QCOMPARE(icon, QMessageBox::Warning);
    QCOMPARE(yes, u"Evet"_s);
    QCOMPARE(no, u"Hayır"_s);
    QCOMPARE(defaultText, u"Evet"_s);
    // Hayır keeps the two lines: heading, two lines and the empty row make 4.
    QCOMPARE(s.satis.grid().rows(), 4);
    answer(true);
    // Evet clears the sale, leaving the heading and empty row.
    QCOMPARE(s.satis.grid().rows(), 2);
    QTRY_COMPARE(focusName(&s.satis), u"barkod"_s);
}

void TestSatis::closeEndsTheProgram() {
    ShownScreen s;
    addLines(s.satis, 2);
    const int asked = answers().shown;
    // Posted with a zero delay so the click happens inside the event loop that exec() starts
    // below.
    QTimer::singleShot(0,
                       [&] { QTest::mouseClick(s.find<QPushButton>(u"kaapt"_s), Qt::LeftButton); });
    QTimer::singleShot(5000, [] { QCoreApplication::exit(1); }); // only if KAPAT failed
    // Exit code 0 shows KAPAT ended the loop; the fallback timer would give 1.
    QCOMPARE(QCoreApplication::exec(), 0);
    // Closing with lines in the sale still asks nothing.
    QCOMPARE(answers().shown, asked); // no question asked
}

void TestSatis::logoOpensTheMakersPage() {
    ShownScreen s;
    // Held by reference so the click's entry is seen through it.
    const QList<QUrl>& opened = openedAddresses();
    QTest::mouseClick(s.find<QWidget>(u"Image3"_s), Qt::LeftButton);
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened.first(), maker::address());
    QVERIFY(opened.first().host().endsWith(u".example"_s));
    // The address opened must use https.
    QCOMPARE(opened.first().scheme(), u"https"_s);
    QCOMPARE(focusName(&s.satis), u"barkod"_s);
}

void TestSatis::focusStaysInTheBarcodeField_data() {
    QTest::addColumn<QString>("control");
    // Only TEMİZLE asks a question, so only its row queues an answer, Hayır, keeping the lines.
    QTest::addColumn<bool>("asks");
    QTest::newRow("YAZDIR") << u"nakit"_s << false;
    QTest::newRow("TEMİZLE") << u"satisiptal"_s << true;
    QTest::newRow("logo") << u"Image3"_s << false;
    QTest::newRow("a quick key") << u"hizlitus5a"_s << false;
    QTest::newRow("the grid") << u"satisekrani1"_s << false;
    QTest::newRow("the key panel") << u"hizliurunlerim"_s << false;
}

void TestSatis::focusStaysInTheBarcodeField() {
    QFETCH(QString, control);
    QFETCH(bool, asks);
    ShownScreen s;
    addLines(s.satis, 3);
    // Focus starts in the barcode field, so the check after the click tests that it stays there.
    QTRY_COMPARE(focusName(&s.satis), u"barkod"_s);
    if (asks)
        answers().answerNext(false);
    QWidget* target = s.find<QWidget>(control);
    if (auto* view = qobject_cast<QTableView*>(target)) {
        // Touch a filled line: the current cell must not follow.
        target = view->viewport();
        QTest::mouseClick(target, Qt::LeftButton, {},
                          view->visualRect(view->model()->index(0, 2)).center());
    } else {
        QTest::mouseClick(target, Qt::LeftButton);
    }
    QCOMPARE(focusName(&s.satis), u"barkod"_s);
    // A quick key adds a line, moving the current row one further.
    const int linesAdded = control.startsWith(u"hizlitus"_s) ? 1 : 0;
    // Three lines put the current row at 4, the empty row after them.
    QCOMPARE(s.satis.grid().row(), 4 + linesAdded);
    QCOMPARE(s.satis.grid().col(), 1);
    // Typing after the click still reaches the barcode field.
    typeText(&s.satis, u"42"_s);
    QCOMPARE(s.find<QLineEdit>(u"barkod"_s)->text(), u"42"_s);
}

void TestSatis::newestLineStaysInView() {
    ShownScreen s;
    auto* view = s.find<QTableView>(u"satisekrani1"_s);
    addLines(s.satis, 200);
    const QModelIndex newest = view->model()->index(199, 1);
    // Polled, since scrolling to the newest line may happen only after the view lays out the added
    // rows.
    QTRY_VERIFY(view->viewport()->rect().contains(view->visualRect(newest)));
}

void TestSatis::gridScrollBarWorksWhereItIsDrawn() {
    ShownScreen s;
    auto* view = s.find<QTableView>(u"satisekrani1"_s);
    addLines(s.satis, 200);
    QScrollBar* bar = view->verticalScrollBar();
    // Waits until the bar shows, can scroll and sits at the bottom where the newest lines are.
    QTRY_VERIFY(bar->isVisible() && bar->value() == bar->maximum() && bar->maximum() > 0);
    // A style option built from the bar's state, so the style reports the rectangles where it
    // draws each part of this bar.
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = Qt::Vertical;
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = option.sliderValue = bar->value();
    option.pageStep = bar->pageStep();
    option.singleStep = bar->singleStep();
    auto part = [&](QStyle::SubControl control) {
        return bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, control, bar);
    };
    const QRect slider = part(QStyle::SC_ScrollBarSlider);
    const QRect above = part(QStyle::SC_ScrollBarSubPage);
    // Both parts must be tall enough to hit their centres reliably.
    QVERIFY(slider.height() > 4 && above.height() > 4);
    auto colourAt = [&](QPoint point) {
        // The grab is in device pixels, so logical points are scaled by the pixel ratio before
        // reading a colour.
        return bar->grab().toImage().pixelColor(point * bar->devicePixelRatioF());
    };
    // The slider stands out from the groove where the style puts it.
    const QColor sliderColour = colourAt(slider.center());
    QCOMPARE(sliderColour, bar->palette().color(QPalette::Button));
    QVERIFY(colourAt(above.center()) != sliderColour);

    // Pressing where it is drawn: the groove above pages up, the arrow steps up.
    const int bottom = bar->value();
    QTest::mouseClick(bar, Qt::LeftButton, {}, above.center());
    QCOMPARE(bar->value(), bottom - bar->pageStep());
    QTest::mouseClick(bar, Qt::LeftButton, {}, part(QStyle::SC_ScrollBarSubLine).center());
    QCOMPARE(bar->value(), bottom - bar->pageStep() - bar->singleStep());
}

void TestSatis::gridOnScreenMatchesAFullRepaint() {
    // Lines come in faster than the grid is painted; what is on screen must
    // be exactly what painting the whole grid afresh gives.
    ShownScreen s;
    if (s.satis.devicePixelRatioF() != 1.0)
        QSKIP("the offscreen platform's window grab is compared at a pixel ratio of one");
    auto* view = s.find<QTableView>(u"satisekrani1"_s);
    QWidget* viewport = view->viewport();
    // Grabs the whole window from the screen and crops the viewport's area: what is actually
    // shown.
    auto onScreen = [&] {
        const qreal ratio = s.satis.devicePixelRatioF();
        const QRect area(viewport->mapTo(&s.satis, QPoint(0, 0)), viewport->size());
        const QImage window = s.satis.screen()->grabWindow(s.satis.winId()).toImage();
        return window.copy(QRect((area.topLeft() * ratio), area.size() * ratio))
            .convertToFormat(QImage::Format_RGB32);
    };
    // Repaints the viewport from scratch; both images go to RGB32 so that pixel format cannot make
    // them differ.
    auto afresh = [&] { return viewport->grab().toImage().convertToFormat(QImage::Format_RGB32); };
    // Bursts of different sizes, so lines arrive both singly and in batches between paints.
    for (int step : {1, 2, 5, 30, 3}) {
        for (int i = 0; i < step; ++i) {
            s.satis.grid().satirekle(QString::number(i), u"ÜRÜN"_s, u"1,00"_s, u"1,00"_s);
            // Lets some painting interleave with the additions.
            QCoreApplication::processEvents();
        }
        // Polled so pending paints finish before the two pictures must agree.
        QTRY_COMPARE(onScreen(), afresh());
    }
    // Clearing the sale must repaint correctly as well.
    s.satis.satistemizle();
    QTRY_COMPARE(onScreen(), afresh());
}

QTEST_MAIN(TestSatis)
#include "tst_satis.moc"
