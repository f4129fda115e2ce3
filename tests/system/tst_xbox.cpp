// The window and its boxes on a real X server with a window manager: the
// box is a part of the window (the window manager has nothing to minimize
// or move), it follows the window when the screen changes size, whole and
// still answered by touch, and the window goes back to its place whatever
// the window manager does with it.

#include "xcounter.h"

#include <QRect>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
const QString probe = QStringLiteral(COUNTER_PROBE);

QRect rectOf(const QString& text) {
    const QStringList n = text.split(u',');
    return n.size() == 4 ? QRect(n[0].toInt(), n[1].toInt(), n[2].toInt(), n[3].toInt()) : QRect();
}

bool resizeScreen(const QString& display, QSize size) {
    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"DISPLAY"_s, display);
    run.setProcessEnvironment(env);
    run.start(u"xrandr"_s, {u"-s"_s, u"%1x%2"_s.arg(size.width()).arg(size.height())});
    return run.waitForFinished(10000) && run.exitCode() == 0;
}

} // namespace

enum class Box { Question, Notice };
// What the window manager does to the counter's window.
enum class Push { Move, TitleBarDrag, Shade };

class TestXBox : public QObject {
    Q_OBJECT
private slots:
    void boxFollowsTheScreen_data();
    void boxFollowsTheScreen();
    void boxIsNoWindowOfItsOwn();
    void windowGoesBackToItsPlace_data();
    void windowGoesBackToItsPlace();
};

void TestXBox::boxFollowsTheScreen_data() {
    QTest::addColumn<Box>("box");
    QTest::addColumn<QSize>("screen"); // the size the screen changes to, from 1366x768
    QTest::newRow("clear question, 800x600") << Box::Question << QSize(800, 600);
    QTest::newRow("clear question, 1600x1200") << Box::Question << QSize(1600, 1200);
    QTest::newRow("nothing to print, 800x600") << Box::Notice << QSize(800, 600);
}

void TestXBox::boxFollowsTheScreen() {
    QFETCH(Box, box);
    QFETCH(QSize, screen);
    QVERIFY2(!QStandardPaths::findExecutable(u"xrandr"_s).isEmpty(),
             "needs xrandr (x11-xserver-utils)");
    XCounter counter(probe, XCounter::Resizable);
    QVERIFY2(counter.ok, qPrintable(counter.why));
    if (box == Box::Question) {
        counter.touch(u"hizlitus1a"_s);
        const QString one = counter.waitForState(
            [](const QString& s) { return stateValue(s, u"lines"_s) == u"1"_s; });
        QCOMPARE(stateValue(one, u"lines"_s), u"1"_s);
        counter.touch(u"satisiptal"_s);
    } else {
        counter.touch(u"nakit"_s);
    }
    QString state =
        counter.waitForState([](const QString& s) { return stateValue(s, u"box"_s) != u"-"_s; });
    QVERIFY2(stateValue(state, u"box"_s) != u"-"_s, qPrintable(state));

    QVERIFY(resizeScreen(counter.display, screen));
    const QRect whole(QPoint(0, 0), screen);
    const QString size = u"%1,%2"_s.arg(screen.width()).arg(screen.height());
    auto placed = [&](const QString& s) {
        const QRect shown = rectOf(stateValue(s, u"box"_s));
        return stateValue(s, u"screen"_s) == size && whole.contains(shown) &&
               qAbs(shown.center().x() - screen.width() / 2) <= 40 &&
               qAbs(shown.center().y() - screen.height() / 2) <= 40;
    };
    state = counter.waitForState(placed);
    QVERIFY2(placed(state), qPrintable(state));

    // Still the cashier's to answer, where it now stands.
    counter.refreshPlaces();
    counter.touch(box == Box::Question ? u"hayir"_s : u"tamam"_s);
    state =
        counter.waitForState([](const QString& s) { return stateValue(s, u"box"_s) == u"-"_s; });
    QCOMPARE(stateValue(state, u"box"_s), u"-"_s);
    QCOMPARE(stateValue(state, u"lines"_s), box == Box::Question ? u"1"_s : u"-"_s);
}

void TestXBox::boxIsNoWindowOfItsOwn() {
    XCounter counter(probe);
    QVERIFY2(counter.ok, qPrintable(counter.why));
    const QList<Window> before = counter.managedWindows();
    QCOMPARE(before.size(), 1);
    counter.touch(u"hizlitus1a"_s);
    QString state = counter.waitForState([](const QString& s) { return stateValue(s, u"lines"_s) == u"1"_s; });
    counter.touch(u"satisiptal"_s);
    state =
        counter.waitForState([](const QString& s) { return stateValue(s, u"box"_s) != u"-"_s; });
    QVERIFY2(stateValue(state, u"box"_s) != u"-"_s, qPrintable(state));
    // Nothing but the counter's window for the window manager to minimize,
    // move or place, and it is asked to minimize that box's window anyway.
    QCOMPARE(counter.managedWindows(), before);
    // Centred on what the window shows, below its title bar.
    const QRect box = rectOf(stateValue(state, u"box"_s));
    const QStringList m = stateValue(state, u"margins"_s).split(u',');
    const QRect shows = QRect(0, 0, 1366, 768).adjusted(m.value(0).toInt(), m.value(1).toInt(),
                                                        -m.value(2).toInt(), -m.value(3).toInt());
    QVERIFY2(shows.contains(box), qPrintable(state));
    QVERIFY2((box.center() - shows.center()).manhattanLength() <= 2, qPrintable(state));
    // A scan typed meanwhile, kept; then the answer by touch.
    for (QChar c : u"8690504123456"_s)
        counter.digit(c);
    counter.enter();
    counter.refreshPlaces();
    counter.touch(u"hayir"_s);
    state = counter.waitForState([](const QString& s) {
        return stateValue(s, u"box"_s) == u"-"_s && stateValue(s, u"lines"_s) != u"1"_s;
    });
    QCOMPARE(stateValue(state, u"lines"_s), u"1,8690504123456"_s);
    QCOMPARE(stateValue(state, u"focus"_s), u"window"_s);
}

void TestXBox::windowGoesBackToItsPlace_data() {
    QTest::addColumn<Push>("push");
    QTest::addColumn<bool>("withBox"); // the clear question open meanwhile
    QTest::newRow("moved by the window manager") << Push::Move << false;
    QTest::newRow("dragged by its title bar") << Push::TitleBarDrag << false;
    QTest::newRow("dragged by its title bar, a box open") << Push::TitleBarDrag << true;
    QTest::newRow("rolled up into its title bar") << Push::Shade << false;
}

void TestXBox::windowGoesBackToItsPlace() {
    QFETCH(Push, push);
    QFETCH(bool, withBox);
    XCounter counter(probe);
    QVERIFY2(counter.ok, qPrintable(counter.why));
    const QString home = u"0,0,1366,768"_s;
    auto settled = [&](const QString& s) { return stateValue(s, u"window"_s) == home; };
    QString state = counter.waitForState(settled);
    QVERIFY2(settled(state), qPrintable(state));
    const QList<Window> windows = counter.managedWindows();
    QCOMPARE(windows.size(), 1);
    if (withBox) {
        counter.touch(u"hizlitus1a"_s);
        state = counter.waitForState(
            [](const QString& s) { return stateValue(s, u"lines"_s) == u"1"_s; });
        counter.touch(u"satisiptal"_s);
        state = counter.waitForState(
            [](const QString& s) { return stateValue(s, u"box"_s) != u"-"_s; });
        QVERIFY2(stateValue(state, u"box"_s) != u"-"_s, qPrintable(state));
    }
    const int movesBefore = stateValue(state, u"moves"_s).toInt();
    const int changesBefore = stateValue(state, u"changes"_s).toInt();
    switch (push) {
    case Push::Move: // gravity of the window, x and y given, sent as a pager sends it
        counter.askWindowManager(windows[0], "_NET_MOVERESIZE_WINDOW",
                                 {(1 << 8) | (1 << 9) | (2 << 12), 300, 200, 0, 0});
        break;
    case Push::TitleBarDrag: {
        const int title = stateValue(state, u"margins"_s).split(u',').value(1).toInt();
        QVERIFY2(title > 4, qPrintable(state));
        counter.drag({400, title / 2}, {700, 300});
        break;
    }
    case Push::Shade:
        counter.askWindowManager(windows[0], "_NET_WM_STATE",
                                 {1, long(counter.atom("_NET_WM_STATE_SHADED")), 0, 2, 0});
        // Rolled up, then down again by the counter.
        QVERIFY(counter.waitForWmState(windows[0], "_NET_WM_STATE_SHADED", true));
        QVERIFY(counter.waitForWmState(windows[0], "_NET_WM_STATE_SHADED", false));
        break;
    }
    // Pushed away (the counter saw it go), then back in its place by itself.
    auto back = [&](const QString& s) {
        const bool pushed = push == Push::Shade ||
                            stateValue(s, u"moves"_s).toInt() > movesBefore ||
                            stateValue(s, u"changes"_s).toInt() > changesBefore;
        return pushed && settled(s);
    };
    state = counter.waitForState(back);
    QVERIFY2(back(state), qPrintable(state));
    QCOMPARE(stateValue(state, u"box"_s) != u"-"_s, withBox);
    if (withBox) {
        counter.refreshPlaces();
        counter.touch(u"hayir"_s);
        state = counter.waitForState(
            [](const QString& s) { return stateValue(s, u"box"_s) == u"-"_s; });
        QCOMPARE(stateValue(state, u"lines"_s), u"1"_s);
    }
}

QTEST_GUILESS_MAIN(TestXBox)
#include "tst_xbox.moc"
