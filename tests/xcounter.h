#pragma once
// A counter on a real X server for the tests: Xvfb with a window manager
// (openbox), the counter probe on it, and a scanner and a finger that go
// through XTEST, so keys and touches take the way a cashier's take. A screen
// that can change its size (xrandr -s) is an Xephyr inside the Xvfb.

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTest>

#include <X11/Xlib.h>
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

class XCounter {
public:
    using Clock = std::chrono::steady_clock;

    // Starts the display, the window manager and the probe; ok tells if all came up.
    enum Screen { Fixed, Resizable };

    explicit XCounter(const QString& probe, Screen kind = Fixed) {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        const QString xephyr = QStandardPaths::findExecutable(QStringLiteral("Xephyr"));
        const QString wm = QStandardPaths::findExecutable(QStringLiteral("openbox"));
        if (xvfb.isEmpty() || wm.isEmpty() || (kind == Resizable && xephyr.isEmpty())) {
            why = QStringLiteral("needs Xvfb, Xephyr and openbox (xvfb, xserver-xephyr, openbox)");
            return;
        }
        m_server.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"),
                              QStringLiteral("-screen"), QStringLiteral("0"),
                              kind == Resizable ? QStringLiteral("1920x1200x24")
                                                : QStringLiteral("1366x768x24"),
                              QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        if (!m_server.waitForReadyRead(10000)) {
            why = QStringLiteral("Xvfb did not start");
            return;
        }
        display = u':' + QString::fromLatin1(m_server.readAllStandardOutput()).trimmed();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        if (kind == Resizable) {
            env.insert(QStringLiteral("DISPLAY"), display);
            m_nested.setProcessEnvironment(env);
            m_nested.start(xephyr, {QStringLiteral("-displayfd"), QStringLiteral("1"),
                                    QStringLiteral("-screen"), QStringLiteral("1366x768"),
                                    QStringLiteral("-nolisten"), QStringLiteral("tcp")});
            if (!m_nested.waitForReadyRead(10000)) {
                why = QStringLiteral("Xephyr did not start");
                return;
            }
            display = u':' + QString::fromLatin1(m_nested.readAllStandardOutput()).trimmed();
        }
        m_dpy = XOpenDisplay(display.toLatin1().constData());
        if (!m_dpy) {
            why = QStringLiteral("cannot open ") + display;
            return;
        }
        env.insert(QStringLiteral("DISPLAY"), display);
        m_wm.setProcessEnvironment(env);
        m_wm.start(wm, {QStringLiteral("--sm-disable")});
        // The window manager is up once it owns the screen's manager selection.
        const Atom owner = XInternAtom(m_dpy, "WM_S0", False);
        for (int i = 0; i < 100 && XGetSelectionOwner(m_dpy, owner) == None; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        m_program.setProcessEnvironment(env);
        m_program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_program.start(probe, {});
        if (!m_program.waitForStarted()) {
            why = QStringLiteral("the probe did not start");
            return;
        }
        // Ready once the window is up, active, and has its controls in place. On
        // a loaded machine the window manager may come up after the window: it
        // then focuses it only when the window asks.
        QElapsedTimer clock;
        clock.start();
        bool asked = false;
        while (clock.elapsed() < 30000 && m_program.state() == QProcess::Running) {
            const QString s = ask("state");
            if (stateValue(s, QStringLiteral("active")) == u"1") {
                places = ask("where").split(u' ');
                ok = places.size() >= 12;
                if (ok)
                    return;
            }
            if (!asked && clock.elapsed() > 3000) {
                ask("activate");
                asked = true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        why = QStringLiteral("the window did not become active: ") + ask("state");
    }

    ~XCounter() {
        m_program.kill();
        m_program.waitForFinished();
        if (m_dpy)
            XCloseDisplay(m_dpy);
        m_wm.kill();
        m_wm.waitForFinished();
        m_nested.terminate();
        m_nested.waitForFinished();
        m_server.terminate();
        m_server.waitForFinished();
    }

    XCounter(const XCounter&) = delete;
    XCounter& operator=(const XCounter&) = delete;

    // One line of the probe's answer.
    // A command with no answer.
    void tell(const QByteArray& command) {
        m_program.write(command + '\n');
        m_program.waitForBytesWritten(1000);
    }

    QString ask(const char* command) {
        m_program.write(QByteArray(command) + '\n');
        m_program.waitForBytesWritten(1000);
        QElapsedTimer clock;
        clock.start();
        while (!m_program.canReadLine() && clock.elapsed() < 5000)
            m_program.waitForReadyRead(100);
        return QString::fromUtf8(m_program.readLine()).trimmed();
    }

    // The centre of a control by name, from the last "where".
    QPoint place(const QString& name) const {
        const qsizetype i = places.indexOf(name);
        if (i < 0 || i + 2 >= places.size())
            return {-1, -1};
        return {places.at(i + 1).toInt(), places.at(i + 2).toInt()};
    }
    // The controls' places; with a box open, once the X server has the box
    // where the counter put it (a window manager may move it a moment later).
    void refreshPlaces() {
        QElapsedTimer clock;
        clock.start();
        do {
            places = ask("where").split(u' ');
            const qsizetype at = places.indexOf(QStringLiteral("boxat"));
            if (at < 0 || at + 3 >= places.size())
                return;
            const Window box = places.at(at + 1).toULong();
            int x = 0, y = 0;
            Window child = 0;
            if (XTranslateCoordinates(m_dpy, box, DefaultRootWindow(m_dpy), 0, 0, &x, &y, &child) &&
                x == places.at(at + 2).toInt() && y == places.at(at + 3).toInt())
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        } while (clock.elapsed() < 5000);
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
    void touch(const QString& name) { touch(place(name)); }

    bool running() const { return m_program.state() == QProcess::Running; }

    bool ok = false;
    QString why;
    QString display;
    QStringList places;

private:
    QProcess m_server;
    QProcess m_nested;
    QProcess m_wm;
    QProcess m_program;
    Display* m_dpy = nullptr;
};


// Waits until a moment, for keys that must come at a scanner's pace.
inline void sleepUntil(XCounter::Clock::time_point t) {
    std::this_thread::sleep_until(t);
}
