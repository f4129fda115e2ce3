#pragma once
// A counter on a real X server for the tests: Xvfb with a window manager
// (openbox), the counter probe on it, a scanner and a finger. A screen
// that can change its size (xrandr -s) is an Xephyr inside the Xvfb.

#include "probelink.h"

#include <QStandardPaths>
#include <QTest>

class XCounter : public ProbeLink, public XInput {
public:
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
        while (clock.elapsed() < 60000 && m_program.state() == QProcess::Running) {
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

    // The centre of a control by name, from the last "where".
    QPoint place(const QString& name) const {
        const qsizetype i = places.indexOf(name);
        if (i < 0 || i + 2 >= places.size())
            return {-1, -1};
        return {places.at(i + 1).toInt(), places.at(i + 2).toInt()};
    }
    // The controls' places, and the open box's buttons.
    void refreshPlaces() { places = ask("where").split(u' '); }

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
