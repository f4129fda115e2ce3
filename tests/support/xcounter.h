#pragma once
// A counter on a real X server for the tests: Xvfb with a window manager
// (openbox), the counter probe on it, a scanner and a finger. A screen
// that can change its size (xrandr -s) is an Xephyr inside the Xvfb.

#include "probelink.h"

#include <QList>
#include <QStandardPaths>
#include <QTest>

#include <X11/Xatom.h>

#include <array>

class XCounter : public ProbeLink, public XInput {
public:
    // Starts the display, the window manager and the probe; ok tells if all came up.
    enum Screen { Fixed, Resizable };

    // beforeProbe, if given, starts what must be on the display before the
    // counter (a screen reader); it says whether that came up.
    explicit XCounter(const QString& probe, Screen kind = Fixed,
                      const std::function<bool(const QString& display)>& beforeProbe = {},
                      const QStringList& probeArguments = {}) {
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
        // A window may go between our asking for it and for its properties
        // (the counter's, as it closes): Xlib's default would end the test.
        static XErrorHandler xlibs = nullptr;
        XErrorHandler before = XSetErrorHandler([](Display* dpy, XErrorEvent* error) {
            return error->error_code == BadWindow || !xlibs ? 0 : xlibs(dpy, error);
        });
        if (!xlibs)
            xlibs = before;
        m_dpy = XOpenDisplay(display.toLatin1().constData());
        if (!m_dpy) {
            why = QStringLiteral("cannot open ") + display;
            return;
        }
        env.insert(QStringLiteral("DISPLAY"), display);
        m_wm.setProcessEnvironment(env);
        m_wm.start(wm, {QStringLiteral("--sm-disable")});
        // The window manager is up once it owns the screen's manager selection.
        // The counter starts only then: a window manager that comes up after
        // the window may leave it unmanaged. In a fresh root the first start
        // builds the font cache, and on a busy machine that takes long: the
        // bound is for a window manager that never comes.
        const Atom owner = XInternAtom(m_dpy, "WM_S0", False);
        QElapsedTimer waited;
        waited.start();
        while (XGetSelectionOwner(m_dpy, owner) == None && waited.elapsed() < 180000 &&
               m_wm.state() != QProcess::NotRunning)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (XGetSelectionOwner(m_dpy, owner) == None) {
            why = QStringLiteral("the window manager (openbox) did not come up");
            return;
        }
        if (beforeProbe && !beforeProbe(display)) {
            why = QStringLiteral("what the counter needs first on the display did not start");
            return;
        }
        m_program.setProcessEnvironment(env);
        m_program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_program.start(probe, probeArguments);
        if (!m_program.waitForStarted()) {
            why = QStringLiteral("the probe did not start");
            return;
        }
        // Ready once the window is up, active, and has its controls in place. On
        // a loaded machine, or in a fresh root where fontconfig first builds its
        // cache, the window manager may come up seconds after the window: it
        // then focuses it only when the window asks, so the window asks every
        // few seconds until it has the keyboard.
        QElapsedTimer clock;
        clock.start();
        qint64 askedAt = 0;
        while (clock.elapsed() < 60000 && m_program.state() == QProcess::Running) {
            const QString s = ask("state");
            if (stateValue(s, QStringLiteral("active")) == u"1") {
                places = ask("where").split(u' ');
                ok = places.size() >= 12;
                if (ok)
                    return;
            }
            if (clock.elapsed() - askedAt > 3000) {
                ask("activate");
                askedAt = clock.elapsed();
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

    // Ends the X server under the counter, as a kiosk's unit stopping does.
    void endDisplay() {
        if (m_dpy)
            XCloseDisplay(std::exchange(m_dpy, nullptr));
        m_nested.terminate();
        m_server.terminate();
    }

    XCounter(const XCounter&) = delete;
    XCounter& operator=(const XCounter&) = delete;

    // The centre of a control by name, from the last "where".
    QPoint place(const QString& name) const {
        const qsizetype i = places.indexOf(name);
        if (i < 0 || i + 2 >= places.size())
            return {-1, -1};
        return {places.at(i + 1).toInt(), places.at(i + 2).toInt()};
    }
    // The controls' places, and the open box's buttons.
    void refreshPlaces() { places = ask("where").split(u' '); }

    // The windows the window manager manages for the counter.
    QList<Window> managedWindows() const {
        QList<Window> out;
        const Atom list = XInternAtom(m_dpy, "_NET_CLIENT_LIST", False);
        const Atom pidAtom = XInternAtom(m_dpy, "_NET_WM_PID", False);
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(m_dpy, DefaultRootWindow(m_dpy), list, 0, 4096, False, XA_WINDOW,
                               &type, &format, &count, &after, &data) != Success ||
            !data)
            return out;
        const auto* windows = reinterpret_cast<const Window*>(data);
        for (unsigned long i = 0; i < count; ++i) {
            unsigned char* pid = nullptr;
            unsigned long n = 0;
            if (XGetWindowProperty(m_dpy, windows[i], pidAtom, 0, 1, False, XA_CARDINAL, &type,
                                   &format, &n, &after, &pid) == Success &&
                pid && n == 1 &&
                qint64(*reinterpret_cast<const long*>(pid)) == m_program.processId())
                out << windows[i];
            if (pid)
                XFree(pid);
        }
        XFree(data);
        return out;
    }

    // A request to the window manager about a window, as a pager or a
    // desktop's own keys send it.
    void askWindowManager(Window window, const char* message, std::array<long, 5> data) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(m_dpy, message, False);
        event.xclient.format = 32;
        for (std::size_t i = 0; i < data.size(); ++i)
            event.xclient.data.l[i] = data[i];
        XSendEvent(m_dpy, DefaultRootWindow(m_dpy), False,
                   SubstructureRedirectMask | SubstructureNotifyMask, &event);
        XFlush(m_dpy);
    }
    Atom atom(const char* name) const { return XInternAtom(m_dpy, name, False); }
    // Whether the window manager has a state on a window (_NET_WM_STATE_SHADED...).
    bool hasState(Window window, const char* state) const {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        bool found = false;
        if (XGetWindowProperty(m_dpy, window, atom("_NET_WM_STATE"), 0, 64, False, XA_ATOM, &type,
                               &format, &count, &after, &data) == Success &&
            data) {
            const auto* atoms = reinterpret_cast<const Atom*>(data);
            for (unsigned long i = 0; i < count; ++i)
                found = found || atoms[i] == atom(state);
            XFree(data);
        }
        return found;
    }
    // Waits, up to a bound, for a window manager's state to come or go.
    bool waitForWmState(Window window, const char* state, bool on) const {
        QElapsedTimer clock;
        clock.start();
        while (hasState(window, state) != on && clock.elapsed() < 10000)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return hasState(window, state) == on;
    }

    // A drag with the pointer: pressed at one place, moved in steps, let go at another.
    void drag(QPoint from, QPoint to) {
        XTestFakeMotionEvent(m_dpy, -1, from.x(), from.y(), 0);
        XTestFakeButtonEvent(m_dpy, 1, True, 0);
        XSync(m_dpy, False);
        for (int step = 1; step <= 10; ++step) {
            const QPoint at = from + (to - from) * step / 10;
            XTestFakeMotionEvent(m_dpy, -1, at.x(), at.y(), 0);
            XSync(m_dpy, False);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        XTestFakeButtonEvent(m_dpy, 1, False, 0);
        XSync(m_dpy, False);
    }

    using XInput::touch;
    void touch(const QString& name) { touch(place(name)); }

    bool ok = false;
    QString why;
    QString display;
    QStringList places;

private:
    QProcess m_server;
    QProcess m_nested;
    QProcess m_wm;
};

// Waits until a moment, for keys that must come at a scanner's pace.
inline void sleepUntil(XCounter::Clock::time_point t) {
    std::this_thread::sleep_until(t);
}
