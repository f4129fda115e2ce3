// A session bus that takes connections and never answers must not keep the
// window from opening: the bus is asked briefly first, and left alone if silent.

#include "cupsfixtures.h"

#include "screen/sessionbus.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <thread>

using namespace Qt::StringLiterals;

namespace {
// A bus that answers the first words of every connection, as a real one does.
class AnsweringBus {
public:
    // m_listener is declared before m_thread, so the socket is listening before the thread starts
    // and is still open until the destructor joins the thread.
    explicit AnsweringBus(const QString& path)
        : m_listener(path) {
        ok = m_listener.ok;
        m_thread = std::thread([this] {
            pollfd p{m_listener.fd(), POLLIN, 0};
            // Waits up to five seconds for one connection; on timeout or error the thread ends
            // without accepting.
            if (::poll(&p, 1, 5000) <= 0)
                return;
            const int client = ::accept(m_listener.fd(), nullptr, nullptr);
            char buffer[256];
            // Reads the client's first bytes and answers with a single 19-byte authentication
            // rejection line, which is enough for the bus to count as answering.
            if (::read(client, buffer, sizeof buffer) > 0 &&
                ::write(client, "REJECTED EXTERNAL\r\n", 19) != 19)
                qWarning("the bus could not answer");
            ::close(client);
        });
    }
    // Joins before the members are destroyed, so the thread never uses a closed listener.
    ~AnsweringBus() { m_thread.join(); }
    bool ok = false;

private:
    ListeningSocket m_listener;
    std::thread m_thread;
};
} // namespace

class TestSessionBus : public QObject {
    Q_OBJECT
private slots:
    void asksTheBusBriefly_data();
    void asksTheBusBriefly();
    void windowOpensDespiteAHungBus();
};

void TestSessionBus::asksTheBusBriefly_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("answers");
    QTest::newRow("hung") << u"hung"_s << false;
    QTest::newRow("answering") << u"answering"_s << true;
    // Only the hung bus is expected to make answers() return false; a missing socket and a TCP
    // address both return true.
    QTest::newRow("no such socket: fails at once anyway") << u"missing"_s << true;
    QTest::newRow("not a local socket") << u"tcp"_s << true;
}

void TestSessionBus::asksTheBusBriefly() {
    QFETCH(QString, kind);
    QFETCH(bool, answers);
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath(u"bus"_s));
    std::optional<HungScheduler> hung;
    std::optional<AnsweringBus> answering;
    // The same socket path serves the hung and answering kinds; the missing kind leaves nothing
    // listening at it.
    QByteArray address = "unix:path=" + path + ",guid=0123";
    if (kind == u"hung") {
        hung.emplace(QFile::decodeName(path));
        QVERIFY(hung->ok);
    } else if (kind == u"answering") {
        answering.emplace(QFile::decodeName(path));
        QVERIFY(answering->ok);
    } else if (kind == u"tcp") {
        address = "tcp:host=127.0.0.1,port=9";
    } else if (kind != u"missing") {
        QFAIL(qPrintable(u"unknown bus "_s + kind));
    }
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(sessionbus::answers(address), answers);
    // Whatever the outcome, answers() must return in under three times answerMs, so a hung bus
    // costs only a bounded wait.
    QVERIFY2(clock.elapsed() < 3 * sessionbus::answerMs, qPrintable(QString::number(clock.elapsed())));
}

void TestSessionBus::windowOpensDespiteAHungBus() {
    const QString xvfb = QStandardPaths::findExecutable(u"Xvfb"_s);
    const QString xdotool = QStandardPaths::findExecutable(u"xdotool"_s);
    QVERIFY2(!xvfb.isEmpty() && !xdotool.isEmpty(), "needs Xvfb and xdotool (xvfb, xdotool)");
    QTemporaryDir dir;
    HungScheduler bus(dir.filePath(u"bus"_s));
    QVERIFY(bus.ok);
    // The program on a display of its own, with the X11 platform and its accessibility bridge.
    QProcess display;
    // With -displayfd 1, Xvfb writes the number of the display it chose to standard output, so no
    // display number is fixed in advance.
    display.start(xvfb, {u"-displayfd"_s, u"1"_s, u"-screen"_s, u"0"_s, u"1366x768x24"_s,
                         u"-nolisten"_s, u"tcp"_s});
    QVERIFY(display.waitForReadyRead(10000));
    const QString name = u":"_s + QString::fromLatin1(display.readAllStandardOutput()).trimmed();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Removing the platform variable lets the program pick X11 from DISPLAY instead of any
    // platform set for the tests.
    env.remove(u"QT_QPA_PLATFORM"_s);
    env.insert(u"DISPLAY"_s, name);
    env.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, u"unix:path="_s + dir.filePath(u"bus"_s));
    // Forces the accessibility bridge on, so the program does talk to the hung session bus.
    env.insert(u"QT_LINUX_ACCESSIBILITY_ALWAYS_ON"_s, u"1"_s);
    QProcess program;
    program.setProcessEnvironment(env);
    QElapsedTimer clock;
    clock.start();
    program.start(QStringLiteral(TALVIREK_PROGRAM), {});
    QVERIFY(program.waitForStarted());
    bool found = false;
    // Searches every 100 ms for a window with the exact title, for at most 30 seconds, and stops
    // early if the program exits.
    while (!found && clock.elapsed() < 30000 && program.state() == QProcess::Running) {
        QProcess search;
        search.setProcessEnvironment(env);
        search.start(xdotool, {u"search"_s, u"--name"_s, u"^TALVIREK TEST PROGRAMI$"_s});
        search.waitForFinished(5000);
        found = search.exitCode() == 0 && !search.readAllStandardOutput().trimmed().isEmpty();
        if (!found)
            QTest::qWait(100);
    }
    const qint64 ms = clock.elapsed();
    // Both processes are stopped before the verdict, so a failure leaves no program or display
    // running.
    program.kill();
    program.waitForFinished();
    display.terminate();
    display.waitForFinished();
    qInfo("hung session bus: window after %lld ms", ms);
    QVERIFY2(found, "the window did not open");
}

QTEST_GUILESS_MAIN(TestSessionBus)
#include "tst_sessionbus.moc"
