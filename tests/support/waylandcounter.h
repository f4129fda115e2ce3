#pragma once
// A counter on a real Wayland compositor for the tests: the compositor runs
// inside an Xvfb through its X11 back end, so its output can be read and its
// input driven through the X server; the counter probe runs on it natively
// (Qt's Wayland platform). A compositor that will not run as root (cage) and
// everything on it run as an unprivileged user, from a copy of the probe and
// its pictures that the user can read.

#include "probelink.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRect>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

class WaylandCounter : public ProbeLink, public XInput {
public:
    // GNOME's compositor (mutter) runs nested, on an output of its own size:
    // 800x600, which it does not change with its window.
    enum Compositor { WestonDesktop, WestonKiosk, Cage, Mutter };

    // Starts the display, the compositor with an output of this size and the
    // probe on it; ok tells if all came up, why what did not.
    WaylandCounter(const QString& probe, Compositor compositor, QSize output) {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        const QString program =
            QStandardPaths::findExecutable(compositor == Cage     ? QStringLiteral("cage")
                                           : compositor == Mutter ? QStringLiteral("mutter")
                                                                  : QStringLiteral("weston"));
        const QString sessionBus =
            QStandardPaths::findExecutable(QStringLiteral("dbus-run-session"));
        const bool xwayland = !QStandardPaths::findExecutable(QStringLiteral("Xwayland")).isEmpty();
        if (xvfb.isEmpty() || program.isEmpty() || (compositor == Cage && !xwayland) ||
            (compositor == Mutter && sessionBus.isEmpty())) {
            why = QStringLiteral("needs Xvfb, weston, cage, mutter, dbus-run-session and Xwayland");
            return;
        }
        if (!prepareUser(probe))
            return;
        m_server.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"),
                              QStringLiteral("-screen"), QStringLiteral("0"),
                              QStringLiteral("1920x1200x24"), QStringLiteral("-nolisten"),
                              QStringLiteral("tcp")});
        if (!m_server.waitForReadyRead(10000)) {
            why = QStringLiteral("Xvfb did not start");
            return;
        }
        const QString display =
            u':' + QString::fromLatin1(m_server.readAllStandardOutput()).trimmed();
        m_dpy = XOpenDisplay(display.toLatin1().constData());
        if (!m_dpy) {
            why = QStringLiteral("cannot open ") + display;
            return;
        }

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XAUTHORITY",
                                 "DBUS_SESSION_BUS_ADDRESS", "SESSION_MANAGER"})
            env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("DISPLAY"), display);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime);
        env.insert(QStringLiteral("HOME"), m_runtime);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
        env.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("talvirek-test"));
        env.insert(QStringLiteral("WLR_BACKENDS"), QStringLiteral("x11"));
        env.insert(QStringLiteral("WLR_RENDERER"), QStringLiteral("pixman"));
        m_compositor.setProcessEnvironment(env);
        m_program.setProcessEnvironment(env);
        dropPrivileges(m_compositor);
        dropPrivileges(m_program);
        m_compositor.setStandardErrorFile(m_dir.filePath(QStringLiteral("compositor.log")));
        if (compositor == Cage)
            m_program.setStandardErrorFile(m_dir.filePath(QStringLiteral("compositor.log")));
        else
            m_program.setProcessChannelMode(QProcess::ForwardedErrorChannel);

        if (compositor == Cage) {
            // cage runs the counter itself, with the test's pipes; it ends with it.
            m_program.start(program, {QStringLiteral("--"), m_probe});
            if (!m_program.waitForStarted()) {
                why = QStringLiteral("cage did not start");
                return;
            }
        } else {
            if (compositor == Mutter)
                // On a session bus of its own, and with no X server of its own.
                m_compositor.start(sessionBus,
                                   {QStringLiteral("--"), program, QStringLiteral("--nested"),
                                    QStringLiteral("--wayland"), QStringLiteral("--no-x11"),
                                    QStringLiteral("--wayland-display=talvirek-test")});
            else
                m_compositor.start(
                    program,
                    {QStringLiteral("--backend=x11-backend.so"), QStringLiteral("--use-pixman"),
                     QStringLiteral("--no-config"), QStringLiteral("--idle-time=0"),
                     QStringLiteral("--width=%1").arg(output.width()),
                     QStringLiteral("--height=%1").arg(output.height()),
                     QStringLiteral("--socket=talvirek-test"),
                     compositor == WestonKiosk ? QStringLiteral("--shell=kiosk-shell.so")
                                               : QStringLiteral("--shell=desktop-shell.so")});
            const QString socket = m_runtime + QStringLiteral("/talvirek-test");
            QElapsedTimer clock;
            clock.start();
            while (!QFileInfo::exists(socket) && clock.elapsed() < 10000 &&
                   m_compositor.state() != QProcess::NotRunning)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (!QFileInfo::exists(socket) || !findOutput()) {
                why = QStringLiteral("the compositor did not start: ") + log();
                return;
            }
            // A desktop is up once its panel is drawn: a window opened before
            // would be offered the whole output.
            if (compositor == WestonDesktop && !waitForPanel()) {
                why = QStringLiteral("weston's panel did not come up: ") + log();
                return;
            }
            m_program.start(m_probe, {});
            if (!m_program.waitForStarted()) {
                why = QStringLiteral("the probe did not start");
                return;
            }
        }
        if (!findOutput()) {
            why = QStringLiteral("the compositor shows no output: ") + log();
            return;
        }
        if (outputSize() != output)
            resizeOutput(output);
        // The pointer comes in from outside the output, as a compositor that
        // follows it by its crossings (weston) must see it once.
        const QPoint origin = outputOrigin();
        const QSize size = outputSize();
        XTestFakeMotionEvent(m_dpy, -1, origin.x() + size.width() + 20,
                             origin.y() + size.height() + 20, 0);
        XTestFakeMotionEvent(m_dpy, -1, origin.x() + size.width() / 2,
                             origin.y() + size.height() / 2, 0);
        XFlush(m_dpy);
        ok = waitUntilSettled(30000);
        if (!ok)
            why = QStringLiteral("the window did not settle: ") + ask("state") + u' ' + log();
    }

    ~WaylandCounter() {
        endWithItsGroup(m_program);
        endWithItsGroup(m_compositor);
        if (m_dpy)
            XCloseDisplay(m_dpy);
        m_server.terminate();
        m_server.waitForFinished();
    }

    WaylandCounter(const WaylandCounter&) = delete;
    WaylandCounter& operator=(const WaylandCounter&) = delete;

    // The compositor's output as the X server shows it.
    QSize outputSize() const {
        XWindowAttributes a{};
        XGetWindowAttributes(m_dpy, m_output, &a);
        return {a.width, a.height};
    }
    QPoint outputOrigin() const {
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates(m_dpy, m_output, DefaultRootWindow(m_dpy), 0, 0, &x, &y, &child);
        return {x, y};
    }

    // A new output size, as when a monitor is changed: the compositor's
    // window on the X server takes it, and the compositor follows.
    void resizeOutput(QSize size) {
        XResizeWindow(m_dpy, m_output, unsigned(size.width()), unsigned(size.height()));
        XSync(m_dpy, False);
        QElapsedTimer clock;
        clock.start();
        while (outputSize() != size && clock.elapsed() < 5000)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }

    // The window's frame and content as the counter knows them, and where the
    // content stands on the X server: a compositor puts a maximized window
    // at the left, under its panel, and a full-screen one over the output.
    QRect frame(const QString& state) const {
        const QStringList v = stateValue(state, QStringLiteral("window")).split(u',');
        return v.size() == 4 ? QRect(0, 0, v[2].toInt(), v[3].toInt()) : QRect();
    }
    QMargins margins(const QString& state) const {
        const QStringList v = stateValue(state, QStringLiteral("margins")).split(u',');
        return v.size() == 4 ? QMargins(v[0].toInt(), v[1].toInt(), v[2].toInt(), v[3].toInt())
                             : QMargins();
    }
    QRect content(const QString& state) const {
        const QRect f = frame(state);
        const QMargins m = margins(state);
        const QPoint origin = outputOrigin() + QPoint(0, outputSize().height() - f.height());
        return QRect(origin + QPoint(m.left(), m.top()), f.size().shrunkBy(m));
    }

    // What the X server shows in a rectangle of its screen.
    QImage shot(const QRect& r) const { return grabScreen(m_dpy, r); }

    // Waits for the counter to end; whether it did.
    bool ended(int ms) {
        if (m_program.state() == QProcess::NotRunning)
            return true;
        return m_program.waitForFinished(ms);
    }

    // The compositor's messages so far, for a failure's report.
    QString log() const {
        QFile f(m_dir.filePath(QStringLiteral("compositor.log")));
        return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll().right(600))
                                           : QString();
    }

    bool ok = false;
    QString why;

private:
    // As root, the compositor and the counter run as "nobody", from a folder
    // it can read: the probe, its pictures, and a runtime folder of its own.
    bool prepareUser(const QString& probe) {
        if (!m_dir.isValid()) {
            why = QStringLiteral("no temporary folder");
            return false;
        }
        ::chmod(QFile::encodeName(m_dir.path()).constData(), 0755);
        m_runtime = m_dir.filePath(QStringLiteral("run"));
        QDir().mkpath(m_runtime);
        ::chmod(QFile::encodeName(m_runtime).constData(), 0700);
        if (::geteuid() != 0) {
            m_probe = probe;
            return true;
        }
        const passwd* user = ::getpwnam("nobody");
        if (!user) {
            why = QStringLiteral("no user 'nobody' to run the compositor as");
            return false;
        }
        m_uid = user->pw_uid;
        m_gid = user->pw_gid;
        if (::chown(QFile::encodeName(m_runtime).constData(), m_uid, m_gid) != 0) {
            why = QStringLiteral("cannot hand the runtime folder over");
            return false;
        }
        m_probe = m_dir.filePath(QFileInfo(probe).fileName());
        const QString pictures = QFileInfo(probe).dir().filePath(QStringLiteral("resim"));
        bool copied = QFile::copy(probe, m_probe);
        QDir().mkpath(m_dir.filePath(QStringLiteral("resim")));
        for (QDirIterator it(pictures, QDir::Files); it.hasNext();) {
            const QString from = it.next();
            copied = QFile::copy(from, m_dir.filePath(QStringLiteral("resim/") + it.fileName())) &&
                     copied;
        }
        for (QDirIterator it(m_dir.path(), QDir::AllEntries | QDir::NoDotAndDotDot,
                             QDirIterator::Subdirectories);
             it.hasNext();) {
            const QString path = it.next();
            if (path != m_runtime && !path.startsWith(m_runtime + u'/'))
                ::chmod(QFile::encodeName(path).constData(),
                        it.fileInfo().isDir() || path == m_probe ? 0755 : 0644);
        }
        if (!copied)
            why = QStringLiteral("cannot copy the probe and its pictures");
        return copied;
    }

    // Each in a process group of its own, which goes whole with it (a
    // session bus, Xwayland); run as the test's ordinary user where there is one.
    void dropPrivileges(QProcess& process) const {
        const uid_t uid = m_uid;
        const gid_t gid = m_gid;
        process.setChildProcessModifier([uid, gid] {
            ::setpgid(0, 0);
            if (uid != 0 &&
                (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0))
                ::_exit(127);
        });
    }

    static void endWithItsGroup(QProcess& process) {
        if (process.processId() > 0)
            ::kill(-pid_t(process.processId()), SIGKILL);
        process.kill();
        process.waitForFinished();
    }

    // The compositor's window on the X server: the largest one it maps.
    bool findOutput() {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 10000) {
            Window root = 0, parent = 0;
            Window* children = nullptr;
            unsigned count = 0;
            long largest = 0;
            if (XQueryTree(m_dpy, DefaultRootWindow(m_dpy), &root, &parent, &children, &count)) {
                for (unsigned i = 0; i < count; ++i) {
                    XWindowAttributes a{};
                    if (XGetWindowAttributes(m_dpy, children[i], &a) && a.map_state == IsViewable &&
                        long(a.width) * a.height > largest) {
                        largest = long(a.width) * a.height;
                        m_output = children[i];
                    }
                }
                XFree(children);
            }
            if (m_output)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    bool waitForPanel() {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 10000) {
            const QImage band =
                shot(QRect(outputOrigin() + QPoint(0, 16), QSize(outputSize().width(), 1)));
            for (int x = 0; x < band.width(); ++x)
                if ((band.pixel(x, 0) & 0xffffffu) != 0)
                    return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    // Up, active, shown as the compositor has it, and the same size twice in a row.
    bool waitUntilSettled(int ms) {
        QElapsedTimer clock;
        clock.start();
        QString last;
        while (clock.elapsed() < ms && running()) {
            const QString s = ask("state");
            const QString shown = stateValue(s, QStringLiteral("shown"));
            if (stateValue(s, QStringLiteral("active")) == u"1" &&
                (shown == u"max" || shown == u"full") && s == last)
                return true;
            last = s;
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        }
        return false;
    }

    QTemporaryDir m_dir;
    QString m_runtime;
    QString m_probe;
    uid_t m_uid = 0;
    gid_t m_gid = 0;
    QProcess m_server;
    QProcess m_compositor;
    Window m_output = 0;
};
