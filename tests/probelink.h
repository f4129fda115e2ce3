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
        while (!m_program.canReadLine() && clock.elapsed() < 5000)
            m_program.waitForReadyRead(100);
        return QString::fromUtf8(m_program.readLine()).trimmed();
    }

    // Asks for the state until it holds or the time is up; the last state.
    QString waitForState(const std::function<bool(const QString&)>& holds, int ms = 5000) {
        QElapsedTimer clock;
        clock.start();
        QString state;
        while (!holds(state = ask("state")) && clock.elapsed() < ms)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return state;
    }

    bool running() const { return m_program.state() == QProcess::Running; }

protected:
    QProcess m_program;
};

// Keys and touches sent to an X server's input, as its devices would.
class XInput {
public:
    // A key stroke, down and up, sent at once.
    void key(KeySym sym) {
        const KeyCode code = XKeysymToKeycode(m_dpy, sym);
        XTestFakeKeyEvent(m_dpy, code, True, 0);
        XTestFakeKeyEvent(m_dpy, code, False, 0);
        XFlush(m_dpy);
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
};
