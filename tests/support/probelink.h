#pragma once
// What the tests that drive a counter from outside share: the line protocol
// of the counter probe, and a scanner and a finger that go through XTEST, so
// keys and touches take the way a cashier's take.

#include <QByteArray>
#include <QElapsedTimer>
#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTest> // Qt's headers before Xlib's, whose macros clash with them

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

// One value of the probe's state line ("lines A,B field X box ..."): the word after the key.
inline QString stateValue(const QString& state, const QString& key) {
    const QStringList parts = state.split(u' ');
    const qsizetype i = parts.indexOf(key);
    return i >= 0 && i + 1 < parts.size() ? parts.at(i + 1) : QString();
}

// What an X server shows in a rectangle of its screen.
inline QImage grabScreen(Display* dpy, const QRect& r) {
    XImage* image = XGetImage(dpy, DefaultRootWindow(dpy), r.x(), r.y(), unsigned(r.width()),
                              unsigned(r.height()), AllPlanes, ZPixmap);
    if (!image)
        return {};
    QImage out(r.size(), QImage::Format_RGB32);
    for (int y = 0; y < r.height(); ++y)
        for (int x = 0; x < r.width(); ++x)
            out.setPixel(x, y, QRgb(XGetPixel(image, x, y)) | 0xff000000u);
    XDestroyImage(image);
    return out;
}

// A probe process and its questions.
class ProbeLink {
public:
    // A command with no answer.
    void tell(const QByteArray& command) {
        m_program.write(command + '\n');
        m_program.waitForBytesWritten(1000);
    }

    // One line of the probe's answer.
    QString ask(const char* command) {
        m_program.write(QByteArray(command) + '\n');
        m_program.waitForBytesWritten(1000);
        QElapsedTimer clock;
        clock.start();
        // A bound for a probe that hangs, not a pace: a busy machine answers late.
        while (!m_program.canReadLine() && clock.elapsed() < 20000 &&
               m_program.state() == QProcess::Running)
            m_program.waitForReadyRead(100);
        return QString::fromUtf8(m_program.readLine()).trimmed();
    }

    // Asks for the state until it holds or the time is up; the last state.
    // The time is a bound for what never comes, generous for a busy machine.
    QString waitForState(const std::function<bool(const QString&)>& holds, int ms = 20000) {
        QElapsedTimer clock;
        clock.start();
        QString state;
        while (!holds(state = ask("state")) && clock.elapsed() < ms)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return state;
    }

    bool running() const { return m_program.state() == QProcess::Running; }
    qint64 pid() const { return m_program.processId(); }
    // Waits for the probe to end by itself; its exit code, or -1 if it did not
    // end within the time or crashed.
    int waitForEnd(int ms) {
        if (!m_program.waitForFinished(ms) || m_program.exitStatus() != QProcess::NormalExit)
            return -1;
        return m_program.exitCode();
    }

protected:
    QProcess m_program;
};

// Keys and touches sent to an X server's input, as its devices would.
class XInput {
public:
    using Clock = std::chrono::steady_clock;

    // A key stroke, down and up, sent at once. The X server stamps it with
    // its own clock when it takes it, and the counter judges a scanner's pace
    // by those stamps: the stroke's moment is kept as the span from before
    // the sending to the server's having taken it.
    void key(KeySym sym) {
        const KeyCode code = XKeysymToKeycode(m_dpy, sym);
        const Clock::time_point sent = Clock::now();
        XTestFakeKeyEvent(m_dpy, code, True, 0);
        XTestFakeKeyEvent(m_dpy, code, False, 0);
        XSync(m_dpy, False);
        m_strokes.push_back({sent, Clock::now()});
    }
    // How many strokes were sent so far.
    std::size_t strokes() const { return m_strokes.size(); }
    // The longest that two strokes in a row, from stroke `first` to the last,
    // may have been apart as the X server stamped them: what a busy machine
    // made of the pace the test meant.
    std::chrono::milliseconds longestGap(std::size_t first) const {
        std::chrono::milliseconds longest{0};
        for (std::size_t i = first + 1; i < m_strokes.size(); ++i)
            longest = std::max(longest, std::chrono::ceil<std::chrono::milliseconds>(
                                            m_strokes[i].taken - m_strokes[i - 1].sent));
        return longest;
    }
    void digit(QChar c) { key(XK_0 + KeySym(c.digitValue())); }
    // A digit on the keypad with NumLock off, as some scanners type: the
    // key's own symbol is then a movement key (KP_End for 1).
    void keypadDigit(QChar c) {
        static const KeySym moves[] = {XK_KP_Insert, XK_KP_End,   XK_KP_Down,  XK_KP_Next,
                                       XK_KP_Left,   XK_KP_Begin, XK_KP_Right, XK_KP_Home,
                                       XK_KP_Up,     XK_KP_Prior};
        key(moves[c.digitValue()]);
    }
    void enter() { key(XK_Return); }

    // A touch: the pointer moves there, presses and lets go.
    void touch(QPoint at) {
        XTestFakeMotionEvent(m_dpy, -1, at.x(), at.y(), 0);
        XTestFakeButtonEvent(m_dpy, 1, True, 0);
        XTestFakeButtonEvent(m_dpy, 1, False, 0);
        XFlush(m_dpy);
    }

protected:
    Display* m_dpy = nullptr;

private:
    struct Stroke {
        Clock::time_point sent, taken;
    };
    std::vector<Stroke> m_strokes;
};
