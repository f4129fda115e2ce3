// The window as the counter opens it: the whole of its screen, whatever is
// asked of it, and message boxes sized for a finger. Runs on two offscreen
// screens, 1366x768 and 1920x1080.

#include "windowfixture.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTimer>
#include <QWindow>

using namespace Qt::StringLiterals;

namespace {
// A counter window opened as the program opens it.
// The counter's window with its real boxes, as the program opens it.
struct CounterWindow : ShownScreen {
    // Asks ShownScreen for the real message boxes and the OnItsScreen placement; each test builds
    // its own, so no window state carries over from one test to the next.
    CounterWindow()
        : ShownScreen(Setup{.boxes = RealBoxes, .placement = OnItsScreen}) {}
};

// Searches the screens by name in order and returns the first match, or nullptr when no screen has
// that name.
QScreen* screenNamed(const QString& name) {
    for (QScreen* s : QGuiApplication::screens())
        if (s->name() == name)
            return s;
    return nullptr;
}
} // namespace

class TestWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void staysTheWholeScreen();
    void followsItsScreen();
    void boxesAreSizedForAFinger_data();
    void boxesAreSizedForAFinger();
    void openBoxFollowsTheWindow_data();
    void openBoxFollowsTheWindow();
};

// Checking both screens up front stops the run with the hint below; otherwise the tests would
// later dereference a nullptr from screenNamed.
void TestWindow::initTestCase() {
    QVERIFY2(screenNamed(u"counter"_s) && screenNamed(u"big"_s),
             "run with QT_QPA_PLATFORM=offscreen:configfile=twoscreens.json");
}

// QRect::right() is left + width - 1, so a window 1366 wide whose kaapt control reaches its right
// edge gives 1365.
void TestWindow::staysTheWholeScreen() {
    CounterWindow w;
    QCOMPARE(w.satis.screen()->name(), u"counter"_s);
    QCOMPARE(w.satis.geometry(), QRect(0, 0, 1366, 768));
    // Not resizable: not by the program, not through its window.
    QCOMPARE(w.satis.minimumSize(), w.satis.maximumSize());
    QVERIFY(
        !(w.satis.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    w.satis.resize(1166, 668);
    w.satis.windowHandle()->resize(1000, 600);
    QTest::qWait(50);
    QCOMPARE(w.satis.size(), QSize(1366, 768));
    QCOMPARE(w.find<QWidget>(u"kaapt"_s)->geometry().right(), 1365);
}

// The big screen lies to the right of the counter screen in the configuration, so the window moved
// there sits at x = 1366; child geometry is relative to the window, so kaapt's right edge becomes
// 1920 - 1 = 1919.
void TestWindow::followsItsScreen() {
    CounterWindow w;
    const int smallTotal = w.find<QLabel>(u"toplam"_s)->font().pixelSize();
    w.satis.windowHandle()->setScreen(screenNamed(u"big"_s));
    QTRY_COMPARE(w.satis.size(), QSize(1920, 1080));
    QCOMPARE(w.satis.pos(), QPoint(1366, 0));
    // The layout follows: the buttons reach the new right edge, the text grows.
    QTRY_COMPARE(w.find<QWidget>(u"kaapt"_s)->geometry().right(), 1919);
    QVERIFY(w.find<QLabel>(u"toplam"_s)->font().pixelSize() > smallTotal);
    w.satis.windowHandle()->setScreen(screenNamed(u"counter"_s));
    QTRY_COMPARE(w.satis.geometry(), QRect(0, 0, 1366, 768));
}

void TestWindow::boxesAreSizedForAFinger_data() {
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("button");
    QTest::newRow("1366x768, the clear question") << u"counter"_s << u"satisiptal"_s;
    QTest::newRow("1366x768, nothing to print") << u"counter"_s << u"nakit"_s;
    QTest::newRow("1920x1080, the clear question") << u"big"_s << u"satisiptal"_s;
    QTest::newRow("1920x1080, nothing to print") << u"big"_s << u"nakit"_s;
}

// The callback runs while the box is up and closes it itself: No for the two-button clear
// question, so nothing is wiped, and Ok for the single-button box.
void TestWindow::boxesAreSizedForAFinger() {
    QFETCH(QString, screen);
    QFETCH(QString, button);
    CounterWindow w;
    w.satis.windowHandle()->setScreen(screenNamed(screen));
    // Waiting for the size to match the screen's available geometry ensures the box opens only
    // after the move is finished.
    QTRY_COMPARE(w.satis.size(), screenNamed(screen)->availableGeometry().size());
    const int yazdir = w.find<QWidget>(u"nakit"_s)->height();
    const int gridText = w.find<QTableView>(u"satisekrani1"_s)->font().pixelSize();
    QStringList texts;
    QList<QSize> buttons;
    int fontPixels = 0, width = 0;
    QString defaultText;
    whenBoxOpens([&](QMessageBox* box) {
        for (QAbstractButton* b : box->buttons()) {
            texts.append(b->text());
            buttons.append(b->size());
        }
        if (box->defaultButton())
            defaultText = box->defaultButton()->text();
        fontPixels = box->findChild<QLabel*>(u"qt_msgbox_label"_s)->font().pixelSize();
        width = box->width();
        box->done(box->buttons().size() > 1 ? QMessageBox::No : QMessageBox::Ok);
    });
    QTest::mouseClick(w.find<QPushButton>(button), Qt::LeftButton);
    // Sorting makes the comparison independent of button order; both expected lists are already
    // sorted, with "Evet" before "Hayır".
    texts.sort();
    const QStringList expected =
        button == u"nakit" ? QStringList{u"Tamam"_s} : QStringList{u"Evet"_s, u"Hayır"_s};
    QCOMPARE(texts, expected);
    if (button == u"satisiptal")
        QCOMPARE(defaultText, u"Evet"_s);
    // The box text must use the same pixel size as the sales grid.
    QCOMPARE(fontPixels, gridText);
    // With YAZDIR 90 px high, every button must be at least 45 px high and at least twice as wide
    // as it is high.
    for (const QSize& b : buttons) {
        QVERIFY2(b.height() * 2 >= yazdir,
                 qPrintable(u"%1 px against YAZDIR %2"_s.arg(b.height()).arg(yazdir)));
        QVERIFY(b.width() >= 2 * b.height());
    }
    // Wide enough for its caption and the window manager's buttons beside it.
    QVERIFY2(width >= w.satis.width() / 3, qPrintable(QString::number(width)));
    // No sale was rung up, and neither No nor Ok may add a line.
    QCOMPARE(w.satis.grid().lineCount(), 0);
}

void TestWindow::openBoxFollowsTheWindow_data() {
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("button");
    QTest::newRow("clear question, to the smaller screen")
        << u"big"_s << u"counter"_s << u"satisiptal"_s;
    QTest::newRow("clear question, to the bigger screen")
        << u"counter"_s << u"big"_s << u"satisiptal"_s;
    QTest::newRow("nothing to print, to the smaller screen")
        << u"big"_s << u"counter"_s << u"nakit"_s;
}

// The box's place is read before and after the window changes screens. The check on the result is
// made only after the click returns, once the box has been closed.
void TestWindow::openBoxFollowsTheWindow() {
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, button);
    CounterWindow w;
    w.satis.windowHandle()->setScreen(screenNamed(from));
    QTRY_COMPARE(w.satis.geometry(), screenNamed(from)->availableGeometry());
    QRect before, after;
    whenBoxOpens([&](QMessageBox* box) {
        before = boxOnScreen();
        // The window goes to another screen while the box is open; the box is
        // answered whatever happens, so that a failure ends the test.
        w.satis.windowHandle()->setScreen(screenNamed(to));
        (void)QTest::qWaitFor([&] {
            return w.satis.geometry() == screenNamed(to)->availableGeometry() &&
                   screenNamed(to)->availableGeometry().contains(boxOnScreen()) &&
                   boxOnScreen().center() == screenNamed(to)->availableGeometry().center();
        });
        after = boxOnScreen();
        box->done(box->buttons().size() > 1 ? QMessageBox::No : QMessageBox::Ok);
    });
    QTest::mouseClick(w.find<QPushButton>(button), Qt::LeftButton);
    // Before the move, the box must lie within the screen the window started on.
    QVERIFY2(screenNamed(from)->geometry().contains(before),
             qPrintable(u"%1,%2"_s.arg(before.x()).arg(before.y())));
    const QPoint centre = screenNamed(to)->availableGeometry().center();
    // Allows a few pixels of offset: a centre 2 px right and 2 px down of the screen's centre,
    // Manhattan length 4, still passes.
    QVERIFY2((after.center() - centre).manhattanLength() <= 4,
             qPrintable(u"box at %1,%2 %3x%4"_s.arg(after.x())
                            .arg(after.y())
                            .arg(after.width())
                            .arg(after.height())));
}

QTEST_MAIN(TestWindow)
#include "tst_window.moc"
