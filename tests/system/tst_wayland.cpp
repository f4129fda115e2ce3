// The real counter on the compositors a counter may run natively: weston
// with its desktop shell (a panel) and its kiosk shell, and cage. It must
// stay up, take the size the compositor offers, show every control painted
// as on X11 at the same size, open and answer its boxes, follow a new output
// size and end on KAPAT.
#include "waylandcounter.h"

#include <QElapsedTimer>
#include <QImage>
#include <QTest>

#include <optional>

using namespace Qt::StringLiterals;

namespace {
const QString probe = QStringLiteral(COUNTER_PROBE);

// The counter on X11 at a given size: Xvfb of that size with no window
// manager, where the window covers the whole screen.
class X11Reference : public ProbeLink {
public:
    explicit X11Reference(QSize size) {
        m_server.start(QStandardPaths::findExecutable(QStringLiteral("Xvfb")),
                       {QStringLiteral("-displayfd"), QStringLiteral("1"),
                        QStringLiteral("-screen"), QStringLiteral("0"),
                        QStringLiteral("%1x%2x24").arg(size.width()).arg(size.height()),
                        QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        if (!m_server.waitForReadyRead(10000))
            return;
        const QString display =
            u':' + QString::fromLatin1(m_server.readAllStandardOutput()).trimmed();
        m_dpy = XOpenDisplay(display.toLatin1().constData());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"), display);
        m_program.setProcessEnvironment(env);
        m_program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_program.start(probe, {});
        ask("activate");
        const QString want = QStringLiteral("0,0,%1,%2").arg(size.width()).arg(size.height());
        waitForState(
            [&](const QString& s) {
                return stateValue(s, QStringLiteral("window")) == want &&
                       stateValue(s, QStringLiteral("active")) == u"1";
            },
            15000);
        if (!m_dpy)
            return;
        // Once the pictures are on the keys and the screen has stopped changing.
        waitForState([](const QString& s) { return stateValue(s, u"pictures"_s) == u"18"; });
        const QRect whole(QPoint(0, 0), size);
        QElapsedTimer clock;
        clock.start();
        for (QImage last; clock.elapsed() < 20000; QTest::qWait(100)) {
            picture = grabScreen(m_dpy, whole);
            if (picture == last)
                break;
            last = picture;
        }
        places = ask("places");
        grid = ask("grid");
    }
    ~X11Reference() {
        m_program.kill();
        m_program.waitForFinished();
        if (m_dpy)
            XCloseDisplay(m_dpy);
        m_server.terminate();
        m_server.waitForFinished();
    }

    QImage picture;
    QString places;
    QString grid;

private:
    QProcess m_server;
    Display* m_dpy = nullptr;
};

// The controls' rectangles from the probe's "places".
QList<std::pair<QString, QRect>> controlRects(const QString& places) {
    QList<std::pair<QString, QRect>> out;
    const QStringList words = places.split(u' ', Qt::SkipEmptyParts);
    for (qsizetype i = 0; i + 1 < words.size(); i += 2) {
        const QStringList v = words.at(i + 1).split(u',');
        if (v.size() == 4)
            out.append(
                {words.at(i), QRect(v[0].toInt(), v[1].toInt(), v[2].toInt(), v[3].toInt())});
    }
    return out;
}

// The share of a rectangle's pixels that differ clearly between two pictures.
double differing(const QImage& a, const QImage& b, const QRect& control) {
    const QRect r = control & a.rect() & b.rect();
    qint64 differ = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                    std::abs(qBlue(p) - qBlue(q)) >
                48)
                ++differ;
        }
    return r.isEmpty() ? 0 : double(differ) / (qint64(r.width()) * r.height());
}

// Every control on screen and painted as on X11 at the same size, once the
// counter's pictures are on its keys and the compositor has shown its frame.
// `tolerance`: the share of a control's pixels that may differ.
void matchesX11(WaylandCounter& counter, const QString& state, double tolerance = 0.02) {
    const QRect content = counter.content(state);
    QVERIFY2(QRect(counter.outputOrigin(), counter.outputSize()).contains(content),
             qPrintable(state));
    // The reference counter on X11 is started again once should it not come up
    // (a probe that never answered leaves its places empty): what is compared
    // is the Wayland counter, not the reference's start.
    std::optional<X11Reference> made;
    for (int attempt = 0; attempt < 2 && (!made || made->places.isEmpty()); ++attempt) {
        made.reset();
        made.emplace(content.size());
    }
    const X11Reference& reference = *made;
    QVERIFY2(!reference.picture.isNull() && !reference.places.isEmpty(),
             "the counter did not come up on X11");
    const QString places = counter.ask("places");
    QCOMPARE(places, reference.places);
    // The X11 grid on its screen as painted afresh (Qt cannot read a Wayland
    // window back; the picture comparison stands for it there).
    QVERIFY2(reference.grid.startsWith(u"same "_s), qPrintable(reference.grid));
    const auto rects = controlRects(places);
    QVERIFY(rects.size() >= 28);
    counter.waitForState([](const QString& s) { return stateValue(s, u"pictures"_s) == u"18"; });
    QString differs;
    QElapsedTimer clock;
    clock.start();
    do {
        const QImage shown = counter.shot(content);
        differs.clear();
        for (const auto& [name, rect] : rects) {
            const double share = differing(shown, reference.picture, rect);
            // The field's caret may blink in one picture and not in the other.
            if (share >= tolerance)
                differs += u"%1 differs from X11 in %2% of its pixels; "_s.arg(
                    name, QString::number(share * 100, 'f', 1));
        }
    } while (!differs.isEmpty() && clock.elapsed() < 20000 && (QTest::qWait(100), true));
    QVERIFY2(differs.isEmpty(), qPrintable(differs + state));
}

// Waits until the keyboard is the box's or the window's.
bool focusOn(WaylandCounter& counter, const QString& window) {
    const QString state =
        counter.waitForState([&](const QString& s) { return stateValue(s, u"focus"_s) == window; });
    return stateValue(state, u"focus"_s) == window;
}

QPoint centreOf(const QString& places, const QString& name) {
    for (const auto& [control, rect] : controlRects(places))
        if (control == name)
            return rect.center();
    return {-1, -1};
}
} // namespace

class TestWayland : public QObject {
    Q_OBJECT
private slots:
    void takesWhatTheCompositorOffers_data();
    void takesWhatTheCompositorOffers();
    void followsANewOutputSize();
    void staysMaximizedOnADesktop();
};

void TestWayland::takesWhatTheCompositorOffers_data() {
    QTest::addColumn<WaylandCounter::Compositor>("compositor");
    QTest::addColumn<QSize>("output");
    QTest::addColumn<bool>("wholeOutput"); // a kiosk: full screen, no title bar
    QTest::newRow("weston desktop shell, 1366x768")
        << WaylandCounter::WestonDesktop << QSize(1366, 768) << false;
    QTest::newRow("weston kiosk shell, 1366x768")
        << WaylandCounter::WestonKiosk << QSize(1366, 768) << true;
    QTest::newRow("cage, 1280x720") << WaylandCounter::Cage << QSize(1280, 720) << true;
    QTest::newRow("cage, 1024x768") << WaylandCounter::Cage << QSize(1024, 768) << true;
    // GNOME's compositor with no shell around it offers the whole output.
    QTest::newRow("mutter, 800x600") << WaylandCounter::Mutter << QSize(800, 600) << true;
}

void TestWayland::takesWhatTheCompositorOffers() {
    QFETCH(WaylandCounter::Compositor, compositor);
    QFETCH(QSize, output);
    QFETCH(bool, wholeOutput);
    WaylandCounter counter(probe, compositor, output);
    QVERIFY2(counter.ok, qPrintable(counter.why));
    QCOMPARE(counter.outputSize(), output);

    // The size: the whole output on a kiosk; on a desktop the area under the
    // panel, the frame Qt draws included.
    const QString state = counter.ask("state");
    const QRect frame = counter.frame(state);
    if (wholeOutput) {
        QCOMPARE(stateValue(state, u"shown"_s), u"full"_s);
        QCOMPARE(frame.size(), output);
        QCOMPARE(counter.margins(state), QMargins());
    } else {
        QCOMPARE(stateValue(state, u"shown"_s), u"max"_s);
        QCOMPARE(frame.width(), output.width());
        QVERIFY2(frame.height() < output.height() && frame.height() > output.height() - 80,
                 qPrintable(state));
    }

    // mutter composes through OpenGL (a software renderer here), which rounds
    // the pictures' colours a little otherwise (2 to 2.5% of a key's pixels).
    matchesX11(counter, state, compositor == WaylandCounter::Mutter ? 0.04 : 0.02);
    if (QTest::currentTestFailed())
        return;
    const QString places = counter.ask("places");

    // A scan, the clear question answered Evet, the empty-sale notice answered.
    const QPoint at = counter.content(state).topLeft();
    for (QChar c : u"8690504123456"_s) {
        counter.digit(c);
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
    }
    counter.enter();
    QCOMPARE(stateValue(counter.waitForState(
                            [](const QString& s) { return stateValue(s, u"lines"_s) != u"-"; }),
                        u"lines"_s),
             u"8690504123456"_s);
    counter.touch(at + centreOf(places, u"satisiptal"_s));
    QVERIFY(stateValue(counter.waitForState(
                           [](const QString& s) { return stateValue(s, u"box"_s) != u"-"; }),
                       u"box"_s) != u"-");
    QVERIFY(focusOn(counter, u"box"_s)); // the window has the keyboard, and the box has it there
    std::this_thread::sleep_for(std::chrono::milliseconds(400)); // read before answered
    counter.enter();
    QString after = counter.waitForState([](const QString& s) {
        return stateValue(s, u"box"_s) == u"-" && stateValue(s, u"lines"_s) == u"-";
    });
    QCOMPARE(stateValue(after, u"lines"_s), u"-"_s);
    counter.touch(at + centreOf(places, u"nakit"_s));
    QVERIFY(stateValue(counter.waitForState(
                           [](const QString& s) { return stateValue(s, u"box"_s) != u"-"; }),
                       u"box"_s) != u"-");
    QVERIFY(focusOn(counter, u"box"_s));
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    counter.enter();
    after = counter.waitForState([](const QString& s) { return stateValue(s, u"box"_s) == u"-"; });
    QCOMPARE(stateValue(after, u"box"_s), u"-"_s);
    QCOMPARE(counter.frame(after), frame); // the boxes left the window as it was

    // The box gone, a scan goes into the field again; KAPAT ends the counter
    // (and cage with it).
    QVERIFY(focusOn(counter, u"window"_s));
    counter.touch(at + centreOf(places, u"kaapt"_s));
    QVERIFY2(counter.ended(10000), qPrintable(counter.ask("state")));
}

void TestWayland::followsANewOutputSize() {
    // A monitor changed under a kiosk: the window takes the new output whole.
    WaylandCounter counter(probe, WaylandCounter::Cage, QSize(1024, 768));
    QVERIFY2(counter.ok, qPrintable(counter.why));
    counter.resizeOutput(QSize(1280, 720));
    const QString state = counter.waitForState(
        [&](const QString& s) { return counter.frame(s).size() == QSize(1280, 720); }, 10000);
    QCOMPARE(counter.frame(state).size(), QSize(1280, 720));
    QCOMPARE(stateValue(state, u"shown"_s), u"full"_s);
    matchesX11(counter, state);
}

void TestWayland::staysMaximizedOnADesktop() {
    // The maximize button of the title bar Qt draws (18 px wide, 5 apart, 8
    // from the right edge, centred in the 30 px bar) makes the window normal:
    // it is maximized again, at the size the compositor offers.
    WaylandCounter counter(probe, WaylandCounter::WestonDesktop, QSize(1366, 768));
    QVERIFY2(counter.ok, qPrintable(counter.why));
    const QString before = counter.ask("state");
    const QRect frame = counter.frame(before);
    const int changes = stateValue(before, u"changes"_s).toInt();
    const QPoint frameAt = counter.outputOrigin() + QPoint(0, 768 - frame.height());
    counter.touch(frameAt + QPoint(frame.width() - 8 - 5 - 2 * 18 + 9, 15));
    // Made normal by the touch, then maximized again: two changes at least.
    const QString after = counter.waitForState([&](const QString& s) {
        return stateValue(s, u"changes"_s).toInt() >= changes + 2 &&
               stateValue(s, u"shown"_s) == u"max" && counter.frame(s) == frame;
    });
    QVERIFY2(stateValue(after, u"changes"_s).toInt() >= changes + 2, qPrintable(after));
    QCOMPARE(stateValue(after, u"shown"_s), u"max"_s);
    QCOMPARE(counter.frame(after), frame);
}

QTEST_GUILESS_MAIN(TestWayland)
#include "tst_wayland.moc"
