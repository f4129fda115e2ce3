/*
 * Tests the sale screen Satis as a whole. It covers its opening state and the placement of every
 * control and font at several window sizes. It also covers the running total, the clear, close and
 * logo actions, and focus staying in the barcode field. The clear button asks through MesajKutusu,
 * whose next answer a test can queue with setNextAnswer() and whose calls it can count with
 * shownCount(). One test answers a real modal QMessageBox from a zero-delay timer instead. The
 * logo link goes through logolink's replaceable handler, and cleanup() clears that handler after
 * every test. The last tests check that the grid scrolls to new lines and that what reaches the
 * screen matches a full repaint.
 */
#include "testsupport.h"

#include "sale/maker.h"
#include "screen/activeresize.h"
#include "screen/layouttable.h"
#include "screen/logolink.h"
#include "screen/messagebox.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTimer>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {
// Each line is a 1,00 product, so adding n lines makes the total n,00; the barcode is the line's
// index.
void addLines(Satis& satis, int count) {
    for (int i = 0; i < count; ++i)
        satis.grid().satirekle(QString::number(i), u"EKMEK"_s, u"1,00"_s, u"1,00"_s);
}

// A twip value v at scale f becomes round(v × f / 15). At 1366 pixels wide, f is 1366 × 15 / 15015
// ≈ 1.3646, so 1500 twips becomes 136 pixels.
QRect scaledRect(QRect twips, double sx, double sy) {
    auto s = [](int v, double f) { return int(std::lround(v * f / 15)); };
    return QRect(s(twips.x(), sx), s(twips.y(), sy), s(twips.width(), sx), s(twips.height(), sy));
}

// Each of position and size may differ by at most one pixel.
bool near(const QRect& a, const QRect& b) {
    return std::abs(a.x() - b.x()) <= 1 && std::abs(a.y() - b.y()) <= 1 &&
           std::abs(a.width() - b.width()) <= 1 && std::abs(a.height() - b.height()) <= 1;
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
    void clearAnsweredNoKeepsTheSale();
    void clearAnsweredYesStartsANewSale();
    void realQuestionBoxSpeaksTurkish();
    void closeEndsTheProgram();
    void logoOpensTheMakersPage();
    void focusStaysInTheBarcodeField_data();
    void focusStaysInTheBarcodeField();
    void newestLineStaysInView();
    void gridOnScreenMatchesAFullRepaint();
};

// Runs after every test, so a handler capturing a finished test's locals, as in
// logoOpensTheMakersPage, is not left installed.
void TestSatis::cleanup() {
    logolink::setHandler({});
}

void TestSatis::opensReadyForASale() {
    ShownScreen s;
    QCOMPARE(s.satis.windowTitle(), u"TALVIREK TEST PROGRAMI"_s);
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
    // A fresh sale has only the header row in the view's model, and column 0 is kept one pixel
    // wide.
    QCOMPARE(view->model()->rowCount(), 1);
    QCOMPARE(view->model()->headerData(1, Qt::Horizontal).toString(), u"BARKOD"_s);
    QCOMPARE(view->model()->headerData(2, Qt::Horizontal).toString(), u"ÜRÜN ADI"_s);
    QCOMPARE(view->model()->headerData(3, Qt::Horizontal).toString(), u"TOPLAM"_s);
    QCOMPARE(view->columnWidth(0), 1);
    QTRY_COMPARE(focusName(&s.satis), u"barkod"_s);
}

void TestSatis::placesEveryControl_data() {
    QTest::addColumn<QSize>("size");
    QTest::newRow("design size") << QSize(1001, 708);
    QTest::newRow("1366x768 less a panel") << QSize(1366, 740);
    QTest::newRow("1920x1080") << QSize(1920, 1050);
    QTest::newRow("twice the design") << QSize(2002, 1416);
}

void TestSatis::placesEveryControl() {
    QFETCH(QSize, size);
    ShownScreen s;
    s.satis.resize(size);
    QTRY_COMPARE(s.satis.size(), size);
    // The design is 15015 × 10620 twips, so at 1001 × 708 both scales are exactly 1.0 and at 2002
    // × 1416 both are 2.0.
    const double sx = size.width() * 15.0 / 15015;
    const double sy = size.height() * 15.0 / 10620;
    int checked = 0;
    for (const auto& table : {layout::controls(), layout::quickKeys()}) {
        for (const ControlPlace& place : table) {
            auto* control = s.find<QWidget>(place.name.toString());
            QVERIFY2(control, qPrintable(place.name.toString()));
            const QRect expected = scaledRect(place.twips, sx, sy);
            QVERIFY2(near(control->geometry(), expected),
                     qPrintable(u"%1: %2,%3 %4x%5 against %6,%7 %8x%9"_s.arg(place.name)
                                    .arg(control->x())
                                    .arg(control->y())
                                    .arg(control->width())
                                    .arg(control->height())
                                    .arg(expected.x())
                                    .arg(expected.y())
                                    .arg(expected.width())
                                    .arg(expected.height())));
            ++checked;
        }
    }
    // The two tables together must hold exactly 30 entries, so adding or dropping a control in
    // either table fails here.
    QCOMPARE(checked, 30);
    if (size == QSize(1001, 708)) {
        // At the design size a control stands at its twips divided by fifteen.
        QCOMPARE(s.find<QWidget>(u"toplam"_s)->geometry(), QRect(24, 16, 561, 97));
        QCOMPARE(s.find<QWidget>(u"kaapt"_s)->geometry(), QRect(432, 632, 569, 77));
        QCOMPARE(s.find<QWidget>(u"hizlitus18a"_s)->geometry(), QRect(260, 438, 125, 83));
    }
    // Neighbours stay flush: the three buttons end where the window ends.
    auto* kaapt = s.find<QWidget>(u"kaapt"_s);
    // At the design size kaapt runs from 432 and is 569 wide, ending at 1001, the window's width.
    QVERIFY(std::abs(kaapt->geometry().right() + 1 - size.width()) <= 1);
}

void TestSatis::scalesFontsWithTheWindow() {
    ShownScreen s;
    s.satis.resize(1001, 708);
    // The pixel sizes scale linearly: toplam is 96 at the design size and 192 at twice the design
    // size.
    QTRY_COMPARE(s.find<QWidget>(u"toplam"_s)->font().pixelSize(), 96);
    QCOMPARE(s.find<QWidget>(u"toplam"_s)->font().family(), u"Times New Roman"_s);
    QVERIFY(s.find<QWidget>(u"toplam"_s)->font().bold());
    QCOMPARE(s.find<QWidget>(u"barkod"_s)->font().pixelSize(), 45);
    QCOMPARE(s.find<QWidget>(u"nakit"_s)->font().pixelSize(), 32);
    QCOMPARE(s.find<QWidget>(u"satisekrani1"_s)->font().pixelSize(), 24);
    s.satis.resize(2002, 1416);
    QTRY_COMPARE(s.find<QWidget>(u"toplam"_s)->font().pixelSize(), 192);
    // Wider than tall: fonts follow the smaller scale.
    s.satis.resize(2002, 708);
    QTRY_COMPARE(s.find<QWidget>(u"toplam"_s)->font().pixelSize(), 96);
}

void TestSatis::totalFollowsTheSale() {
    ShownScreen s;
    s.satis.grid().satirekle(u"2"_s, u"YUMURTA"_s, u"0,45"_s, u"0,45"_s);
    // Below one, the total label drops the leading zero, so 0,45 is shown as ",45"; adding a 1,00
    // line gives "1,45".
    QCOMPARE(s.find<QLabel>(u"toplam"_s)->text(), u",45"_s);
    addLines(s.satis, 1);
    QCOMPARE(s.find<QLabel>(u"toplam"_s)->text(), u"1,45"_s);
    QPalette::ColorRole role = s.find<QLabel>(u"toplam"_s)->foregroundRole();
    QCOMPARE(s.find<QLabel>(u"toplam"_s)->palette().color(role), QColor(255, 0, 0));
}

void TestSatis::clearAnsweredNoKeepsTheSale() {
    ShownScreen s;
    addLines(s.satis, 3);
    typeText(&s.satis, u"8690"_s);
    // Queues the answer, so the clear runs without a modal box; shownCount() still counts the
    // question.
    MesajKutusu::setNextAnswer(QMessageBox::No);
    const int asked = MesajKutusu::shownCount();
    QTest::mouseClick(s.find<QPushButton>(u"satisiptal"_s), Qt::LeftButton);
    QCOMPARE(MesajKutusu::shownCount(), asked + 1);
    QCOMPARE(MesajKutusu::lastText(), u"  SATIŞ İPTAL EDİLSİNMİ  ?  "_s);
    // The three lines stay: rows() counts the header row, the three lines and the empty row after
    // them.
    QCOMPARE(s.satis.grid().rows(), 5);
    QCOMPARE(s.satis.grid().total(), u"3,00"_s);
    QCOMPARE(s.find<QLineEdit>(u"barkod"_s)->text(), u"8690"_s);
    QCOMPARE(focusName(&s.satis), u"barkod"_s);
}

void TestSatis::clearAnsweredYesStartsANewSale() {
    ShownScreen s;
    addLines(s.satis, 3);
    typeText(&s.satis, u"8690"_s);
    MesajKutusu::setNextAnswer(QMessageBox::Yes);
    QTest::mouseClick(s.find<QPushButton>(u"satisiptal"_s), Qt::LeftButton);
    const SaleGrid& grid = s.satis.grid();
    // After the clear, only the header and the empty entry row remain, and the current row is the
    // entry row at index 1.
    QCOMPARE(grid.rows(), 2);
    QCOMPARE(grid.row(), 1);
    QCOMPARE(grid.total(), u"0,00"_s);
    QCOMPARE(s.find<QLabel>(u"toplam"_s)->text(), u"0,00"_s);
    QCOMPARE(grid.cell(0, 2), u"ÜRÜN ADI"_s);
    QVERIFY(grid.cell(1, 1).isEmpty());
    QVERIFY(s.find<QLineEdit>(u"barkod"_s)->text().isEmpty());
    QCOMPARE(focusName(&s.satis), u"barkod"_s);
}

void TestSatis::realQuestionBoxSpeaksTurkish() {
    ShownScreen s;
    addLines(s.satis, 2);
    QString title, yes, no, defaultText;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // The click opens a modal box whose own event loop runs the zero-delay timer. The lambda
    // therefore reads the box and presses a button before mouseClick() returns, and the captured
    // strings are set when answer() ends.
    auto answer = [&](bool pressYes) {
        QTimer::singleShot(0, [&, pressYes] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            title = box->windowTitle();
            icon = box->icon();
            yes = box->button(QMessageBox::Yes)->text();
            no = box->button(QMessageBox::No)->text();
            defaultText = box->defaultButton()->text();
            if (pressYes)
                QTest::keyClick(box, Qt::Key_Return); // the default button
            else
                QTest::mouseClick(box->button(QMessageBox::No), Qt::LeftButton);
        });
        QTest::mouseClick(s.find<QPushButton>(u"satisiptal"_s), Qt::LeftButton);
    };
    answer(false);
    QCOMPARE(title, u"TALVIREK"_s);
    QCOMPARE(icon, QMessageBox::Warning);
    QCOMPARE(yes, u"Evet"_s);
    QCOMPARE(no, u"Hayır"_s);
    QCOMPARE(defaultText, u"Evet"_s);
    // Answering Hayır keeps both lines, so rows() stays at 4.
    QCOMPARE(s.satis.grid().rows(), 4);
    answer(true);
    QCOMPARE(s.satis.grid().rows(), 2);
    QTRY_COMPARE(focusName(&s.satis), u"barkod"_s);
}

void TestSatis::closeEndsTheProgram() {
    ShownScreen s;
    addLines(s.satis, 2);
    const int asked = MesajKutusu::shownCount();
    // The click is queued so that it runs inside exec() below. The program's event loop must end
    // with code 0.
    QTimer::singleShot(0,
                       [&] { QTest::mouseClick(s.find<QPushButton>(u"kaapt"_s), Qt::LeftButton); });
    // If KAPAT fails to end the loop, this timer ends it with code 1, so the test fails on the
    // comparison instead of hanging.
    QTimer::singleShot(5000, [] { QCoreApplication::exit(1); }); // only if KAPAT failed
    QCOMPARE(QCoreApplication::exec(), 0);
    QCOMPARE(MesajKutusu::shownCount(), asked); // no question asked
}

void TestSatis::logoOpensTheMakersPage() {
    ShownScreen s;
    QList<QUrl> opened;
    // The handler records URLs instead of opening them; cleanup() removes it after the test.
    logolink::setHandler([&](const QUrl& url) { opened.append(url); });
    QTest::mouseClick(s.find<QWidget>(u"Image3"_s), Qt::LeftButton);
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened.first(), maker::address());
    // The link must be an https address whose host ends in ".example".
    QVERIFY(opened.first().host().endsWith(u".example"_s));
    QCOMPARE(opened.first().scheme(), u"https"_s);
    QCOMPARE(focusName(&s.satis), u"barkod"_s);
}

void TestSatis::focusStaysInTheBarcodeField_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("answer");
    // The data column is an int, so the answer is stored as an int and cast back to
    // StandardButton; 0 means no question is queued.
    QTest::newRow("YAZDIR") << u"nakit"_s << int(QMessageBox::Ok);
    QTest::newRow("TEMİZLE") << u"satisiptal"_s << int(QMessageBox::No);
    QTest::newRow("logo") << u"Image3"_s << 0;
    QTest::newRow("a quick key") << u"hizlitus5a"_s << 0;
    QTest::newRow("the grid") << u"satisekrani1"_s << 0;
    QTest::newRow("the key panel") << u"hizliurunlerim"_s << 0;
}

void TestSatis::focusStaysInTheBarcodeField() {
    QFETCH(QString, control);
    QFETCH(int, answer);
    ShownScreen s;
    logolink::setHandler([](const QUrl&) {});
    addLines(s.satis, 3);
    QTRY_COMPARE(focusName(&s.satis), u"barkod"_s);
    if (answer)
        MesajKutusu::setNextAnswer(QMessageBox::StandardButton(answer));
    QWidget* target = s.find<QWidget>(control);
    // A table view takes clicks on its viewport, so the click goes there at the centre of the cell
    // at model row 0, column 2.
    if (auto* view = qobject_cast<QTableView*>(target)) {
        // Touch a filled line: the current cell must not follow.
        target = view->viewport();
        QTest::mouseClick(target, Qt::LeftButton, {},
                          view->visualRect(view->model()->index(0, 2)).center());
    } else {
        QTest::mouseClick(target, Qt::LeftButton);
    }
    QCOMPARE(focusName(&s.satis), u"barkod"_s);
    // Only a quick key adds a line. After three lines the current row is 4, or 5 after a quick
    // key, and the column must stay at 1 in every case.
    const int linesAdded = control.startsWith(u"hizlitus"_s) ? 1 : 0;
    QCOMPARE(s.satis.grid().row(), 4 + linesAdded);
    QCOMPARE(s.satis.grid().col(), 1);
    // Typing after the click proves that keystrokes reach the barcode field, not just that it
    // holds focus.
    typeText(&s.satis, u"42"_s);
    QCOMPARE(s.find<QLineEdit>(u"barkod"_s)->text(), u"42"_s);
}

void TestSatis::newestLineStaysInView() {
    ShownScreen s;
    auto* view = s.find<QTableView>(u"satisekrani1"_s);
    addLines(s.satis, 200);
    const QModelIndex newest = view->model()->index(199, 1);
    // QTRY_VERIFY waits for the view to scroll, so the cell at model row 199 lies wholly inside
    // the viewport.
    QTRY_VERIFY(view->viewport()->rect().contains(view->visualRect(newest)));
}

void TestSatis::gridOnScreenMatchesAFullRepaint() {
    // Lines come in faster than the grid is painted; what is on screen must
    // be exactly what painting the whole grid afresh gives.
    ShownScreen s;
    // The window grab below is compared pixel for pixel with a widget grab, so other pixel ratios
    // are skipped.
    if (s.satis.devicePixelRatioF() != 1.0)
        QSKIP("the offscreen platform's window grab is compared at a pixel ratio of one");
    auto* view = s.find<QTableView>(u"satisekrani1"_s);
    QWidget* viewport = view->viewport();
    // Cuts the viewport's area out of a grab of the whole window, which holds what was last drawn
    // to the screen.
    auto onScreen = [&] {
        const qreal ratio = s.satis.devicePixelRatioF();
        const QRect area(viewport->mapTo(&s.satis, QPoint(0, 0)), viewport->size());
        const QImage window = s.satis.screen()->grabWindow(s.satis.winId()).toImage();
        return window.copy(QRect((area.topLeft() * ratio), area.size() * ratio))
            .convertToFormat(QImage::Format_RGB32);
    };
    // Repaints the viewport completely into a fresh image.
    auto afresh = [&] { return viewport->grab().toImage().convertToFormat(QImage::Format_RGB32); };
    // Each batch adds lines with event processing between them, so batches of 1, 2, 5, 30 and 3
    // lines leave different amounts of partial repainting before each comparison.
    for (int step : {1, 2, 5, 30, 3}) {
        for (int i = 0; i < step; ++i) {
            s.satis.grid().satirekle(QString::number(i), u"ÜRÜN"_s, u"1,00"_s, u"1,00"_s);
            QCoreApplication::processEvents();
        }
        QTRY_COMPARE(onScreen(), afresh());
    }
    // Clearing the sale shrinks the grid back to its empty state, which must also reach the screen
    // in full.
    s.satis.satistemizle();
    QTRY_COMPARE(onScreen(), afresh());
}

QTEST_MAIN(TestSatis)
#include "tst_satis.moc"
