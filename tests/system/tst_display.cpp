// The display at start: an X server that is there but busy hangs up the
// first connections, and the program tries again for about two seconds; a
// display that never takes it, or is not there at all, is said in one line
// that names Qt's own reason, with exit code 2.

#include "sockets.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <fcntl.h>

using namespace Qt::StringLiterals;

namespace {
// An X display of its own number in front of a real one: it hangs up the
// first connections at once, as a busy server does, then passes the others
// through.
class HangingUpDisplay {
public:
    // Relays to the server whose socket path is upstream after closing the first hangUps
    // connections; ok stays false when no display number can be claimed, the lock cannot be
    // written or the socket does not listen.
    HangingUpDisplay(const QString& upstream, int hangUps)
        : m_upstream(QFile::encodeName(upstream))
        , m_hangUpsLeft(hangUps) {
        // A number no server holds, locked so that none takes it meanwhile.
        for (int n = 150; n < 1000 && number < 0; ++n) {
            // The lock file is created with O_EXCL, so the number is taken in one step: if another
            // process already holds it, the open fails and the next number is tried.
            const QByteArray lock = "/tmp/.X" + QByteArray::number(n) + "-lock";
            const int fd = ::open(lock.constData(), O_WRONLY | O_CREAT | O_EXCL, 0444);
            if (fd < 0)
                continue;
            // The lock holds this process's id, padded to ten columns and ended by a newline.
            const QByteArray pid = QByteArray::number(::getpid()).rightJustified(10) + '\n';
            ok = ::write(fd, pid.constData(), std::size_t(pid.size())) == pid.size();
            ::close(fd);
            // A socket without a lock still means a server uses the number, so the lock just made
            // is removed again and the search goes on.
            if (QFile::exists(u"/tmp/.X11-unix/X"_s + QString::number(n))) {
                ::unlink(lock.constData());
                continue;
            }
            // Setting number ends the loop at its condition, so the first free number from 150 up
            // is kept.
            number = n;
            m_lock = lock;
        }
        if (number < 0)
            return;
        // The socket directory may be absent where no X server has run yet.
        QDir().mkpath(u"/tmp/.X11-unix"_s);
        m_listener.emplace(u"/tmp/.X11-unix/X"_s + QString::number(number));
        ok = ok && m_listener->ok;
        if (ok)
            m_threads->start(m_listener->fd(), [this](int client) { serve(client); });
    }
    // Torn down in reverse of setup: the serving threads, then the listening socket, then the
    // lock, which is removed only if one was taken.
    ~HangingUpDisplay() {
        m_threads.reset();
        m_listener.reset();
        if (!m_lock.isEmpty())
            ::unlink(m_lock.constData());
    }
    HangingUpDisplay(const HangingUpDisplay&) = delete;
    HangingUpDisplay& operator=(const HangingUpDisplay&) = delete;

    // The value for DISPLAY, e.g. number 150 gives ":150".
    QString name() const { return u':' + QString::number(number); }
    int hungUp() const { return m_hungUp; }
    bool ok = false;
    int number = -1;

private:
    void serve(int client) {
        // fetch_sub returns the value before the decrement. With hangUps 2 the first client sees 2
        // and the second 1, so both are closed; the third sees 0 and is relayed. It is atomic
        // because clients are served from the serving threads.
        if (m_hangUpsLeft.fetch_sub(1) > 0) {
            ++m_hungUp;
            ::close(client);
            return;
        }
        relay(client);
    }
    // Copies bytes both ways between the client and the real server until either side ends or
    // fails, or the threads are stopping.
    void relay(int client) {
        const int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // snprintf cuts a path longer than sun_path instead of overrunning it.
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", m_upstream.constData());
        if (::connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            char buffer[65536];
            bool open = true;
            while (open && !m_threads->stopping()) {
                // The 50 ms poll bound lets the loop see stopping() soon after teardown begins,
                // even on an idle connection.
                pollfd p[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
                if (::poll(p, 2, 50) <= 0)
                    continue;
                for (int i = 0; i < 2 && open; ++i) {
                    if (!p[i].revents)
                        continue;
                    const ssize_t n = ::read(p[i].fd, buffer, sizeof buffer);
                    // p[1 - i] is the other side: what the client sent (i = 0) goes to the server,
                    // and the reverse. A read of 0 is the end of that stream and closes both.
                    open = n > 0 && writeAll(p[1 - i].fd, buffer, n);
                }
            }
        }
        ::close(server);
        ::close(client);
    }

    QByteArray m_upstream;
    QByteArray m_lock;
    std::optional<ListeningSocket> m_listener;
    std::atomic<int> m_hangUpsLeft;
    std::atomic<int> m_hungUp{0};
    std::optional<ServingThreads> m_threads{std::in_place};
};

// HangsUpFirst and HangsUpAlways point DISPLAY at the relay, Absent at a number with no server,
// and NoneNamed leaves DISPLAY unset.
enum class Display { HangsUpFirst, HangsUpAlways, Absent, NoneNamed };
} // namespace

class TestDisplay : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void busyOrAbsentDisplay_data();
    void busyOrAbsentDisplay();

private:
    QProcess m_xvfb;
    QString m_xvfbName;
};

// With -displayfd 1, Xvfb writes the display number it chose on standard output once it accepts
// connections; the loop waits up to 60 s for that whole line.
void TestDisplay::initTestCase() {
    const QString xvfb = QStandardPaths::findExecutable(u"Xvfb"_s);
    QVERIFY2(!xvfb.isEmpty() && !QStandardPaths::findExecutable(u"xdotool"_s).isEmpty(),
             "needs Xvfb and xdotool (xvfb, xdotool)");
    m_xvfb.start(xvfb, {u"-displayfd"_s, u"1"_s, u"-screen"_s, u"0"_s, u"1366x768x24"_s,
                        u"-nolisten"_s, u"tcp"_s});
    QVERIFY(m_xvfb.waitForStarted());
    QElapsedTimer clock;
    clock.start();
    while (!m_xvfb.canReadLine() && m_xvfb.state() == QProcess::Running && clock.elapsed() < 60000)
        m_xvfb.waitForReadyRead(1000);
    m_xvfbName = QString::fromLatin1(m_xvfb.readLine()).trimmed();
    QVERIFY2(!m_xvfbName.isEmpty(), "Xvfb did not start");
}

void TestDisplay::cleanupTestCase() {
    m_xvfb.terminate();
    m_xvfb.waitForFinished();
}

void TestDisplay::busyOrAbsentDisplay_data() {
    QTest::addColumn<Display>("display");
    QTest::addColumn<int>("hangUps");    // connections the display hangs up first
    QTest::addColumn<bool>("opens");     // the window opens
    QTest::addColumn<QString>("reason"); // Qt's reason, in the line when it does not
    QTest::newRow("hangs up the first connection") << Display::HangsUpFirst << 1 << true << u""_s;
    QTest::newRow("hangs up the first five") << Display::HangsUpFirst << 5 << true << u""_s;
    QTest::newRow("hangs up every connection")
        << Display::HangsUpAlways << 1000000 << false << u"could not connect to display :"_s;
    QTest::newRow("no server at the display")
        << Display::Absent << 0 << false << u"could not connect to display :"_s;
    QTest::newRow("no display named")
        << Display::NoneNamed << 0 << false << u"could not connect to display"_s;
}

void TestDisplay::busyOrAbsentDisplay() {
    QFETCH(Display, display);
    QFETCH(int, hangUps);
    QFETCH(bool, opens);
    QFETCH(QString, reason);
    // The relay is built for every row: for Absent and NoneNamed only its number is used.
    HangingUpDisplay relay(u"/tmp/.X11-unix/X"_s + m_xvfbName, hangUps);
    QVERIFY(relay.ok);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With the platform and Wayland variables gone, DISPLAY alone decides which display the
    // program tries.
    env.remove(u"QT_QPA_PLATFORM"_s);
    env.remove(u"WAYLAND_DISPLAY"_s);
    env.remove(u"DISPLAY"_s);
    if (display == Display::HangsUpFirst || display == Display::HangsUpAlways)
        env.insert(u"DISPLAY"_s, relay.name());
    else if (display == Display::Absent)
        env.insert(u"DISPLAY"_s, u":"_s + QString::number(relay.number + 1000));
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(TALVIREK_PROGRAM), {});
    QVERIFY(program.waitForStarted());

    // A failure must end the program with code 2 and exactly one line on standard error.
    if (!opens) {
        QVERIFY2(program.waitForFinished(60000), "the program did not end");
        QCOMPARE(program.exitCode(), 2);
        const QString said = QString::fromUtf8(program.readAllStandardError()).trimmed();
        QVERIFY2(!said.contains(u'\n'), qPrintable(said));
        QVERIFY2(said.startsWith(u"talvirek: ekran bulunamadı;"_s) && said.contains(reason),
                 qPrintable(said));
        // With every connection hung up, more than two hang-ups show it retried instead of giving
        // up at the first.
        if (display == Display::HangsUpAlways) // it tried again, more than once
            QVERIFY2(relay.hungUp() > 2, qPrintable(QString::number(relay.hungUp())));
        return;
    }
    // The window on the server behind the relay, by its title.
    QProcessEnvironment search = env;
    search.insert(u"DISPLAY"_s, u':' + m_xvfbName);
    bool found = false;
    QElapsedTimer clock;
    clock.start();
    while (!found && program.state() == QProcess::Running && clock.elapsed() < 60000) {
        QProcess xdotool;
        xdotool.setProcessEnvironment(search);
        // xdotool exits 0 and prints window ids when a title matches the anchored pattern.
        xdotool.start(u"xdotool"_s, {u"search"_s, u"--name"_s, u"^TALVIREK TEST PROGRAMI$"_s});
        xdotool.waitForFinished(10000);
        found = xdotool.exitCode() == 0 && !xdotool.readAllStandardOutput().trimmed().isEmpty();
        if (!found)
            QTest::qWait(50);
    }
    // Standard error is read before the kill, while the program's output is still there.
    const QString said = QString::fromUtf8(program.readAllStandardError());
    program.kill();
    program.waitForFinished();
    QVERIFY2(found, qPrintable(u"the window did not open: "_s + said));
    // Exactly hangUps connections were closed: the program retried until one was relayed, and no
    // more were closed.
    QCOMPARE(relay.hungUp(), hangUps);
    QVERIFY2(!said.contains(u"bulunamadı"_s), qPrintable(said));
}

QTEST_GUILESS_MAIN(TestDisplay)
#include "tst_display.moc"
