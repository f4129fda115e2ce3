// The window's boxes when the screen changes size under them, on a real X
// server with a window manager: the window follows the screen, and the open
// box follows the window, whole on the screen and still answered by touch.

#include "xcounter.h"

#include <QRect>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
const QString probe = QStringLiteral(COUNTER_PROBE);

// Reads the box's rectangle from state text of the form x,y,width,height; any other count of
// parts, such as the "-" written when no box is open, gives a null QRect, which the containment
// check below never accepts.
QRect rectOf(const QString& text) {
    const QStringList n = text.split(u',');
    return n.size() == 4 ? QRect(n[0].toInt(), n[1].toInt(), n[2].toInt(), n[3].toInt()) : QRect();
}

// Runs xrandr -s against the counter's own display by overriding DISPLAY in a copy of this
// process's environment; success needs the run to finish within ten seconds and exit with status
// zero, so a hung xrandr fails the row.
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

class TestXBox : public QObject {
    Q_OBJECT
private slots:
    void boxFollowsTheScreen_data();
    void boxFollowsTheScreen();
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
    // A question box needs a line to act on: one key is touched, the state must report one line,
    // and only then does the second key open the question. A notice opens from a single touch.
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
    // A placement passes once the reported screen size is the new one, the box lies wholly on the
    // screen, and its centre is within 40 pixels of the screen's centre; on 800x600 the centre
    // must fall within 360 to 440 across and 260 to 340 down.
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
    // Answering the question keeps the single line it was asked about, so the count stays 1; the
    // notice never had a line, so its count stays "-".
    QCOMPARE(stateValue(state, u"lines"_s), box == Box::Question ? u"1"_s : u"-"_s);
}

QTEST_GUILESS_MAIN(TestXBox)
#include "tst_xbox.moc"
