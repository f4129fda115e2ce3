// A session bus that takes connections and never answers must not keep the
// window from opening: the bus is asked briefly first, and left alone if silent.

#include "sockets.h"

#include "app/sessionbus.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <optional>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>

using namespace Qt::StringLiterals;

namespace {
// A bus that answers the first words of every connection, as a real one does.
class AnsweringBus {
public:
    explicit AnsweringBus(const QString& path)
        : m_listener(path) {
        ok = m_listener.ok;
        // One thread serves a single connection: it waits up to 5 s for a client, reads the first
        // bytes it sends and writes back a 19-byte line, so a probe sees a reply. If nobody
        // connects within 5 s, the thread ends without accepting.
        m_thread = std::thread([this] {
            pollfd p{m_listener.fd(), POLLIN, 0};
            if (::poll(&p, 1, 5000) <= 0)
                return;
            const int client = ::accept(m_listener.fd(), nullptr, nullptr);
            char buffer[256];
            if (::read(client, buffer, sizeof buffer) > 0 &&
                ::write(client, "REJECTED EXTERNAL\r\n", 19) != 19)
                qWarning("the bus could not answer");
            ::close(client);
        });
    }
    // The join comes before the members are destroyed, so the thread never reads a closed
    // listener. A row whose client never connects waits here about 5 s.
    ~AnsweringBus() { m_thread.join(); }
    bool ok = false;

private:
    // Declared before m_thread, so the listener exists before the thread that polls it starts.
    ListeningSocket m_listener;
    std::thread m_thread;
};
} // namespace

// A TCP port on the loopback that takes connections and never says a word.
class HungPort {
public:
    // The address is value-initialised, so the port is 0 and the kernel picks a free one, read
    // back through getsockname. With listen and no accept, the kernel completes each connection
    // but no byte ever comes back.
    HungPort()
        : m_fd(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        ok = ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
             ::listen(m_fd, 64) == 0 &&
             ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &size) == 0;
        port = ntohs(address.sin_port);
    }
    ~HungPort() { ::close(m_fd); }
    HungPort(const HungPort&) = delete;
    HungPort& operator=(const HungPort&) = delete;
    bool ok = false;
    int port = 0;

private:
    int m_fd;
};

// An abstract local socket that takes connections and never says a word.
class HungAbstract {
public:
    // sun_path[0] stays zero from the value-initialisation, which puts the name in the abstract
    // namespace. The length counts the leading zero and the name but no trailing NUL. For an
    // 18-byte name the length is offsetof(sun_path) + 19.
    explicit HungAbstract(const QByteArray& name)
        : m_fd(::socket(AF_UNIX, SOCK_STREAM, 0)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path + 1, name.constData(), std::size_t(name.size()));
        const auto size = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + std::size_t(name.size()));
        ok = ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
             ::listen(m_fd, 64) == 0;
    }
    ~HungAbstract() { ::close(m_fd); }
    HungAbstract(const HungAbstract&) = delete;
    HungAbstract& operator=(const HungAbstract&) = delete;
    bool ok = false;

private:
    int m_fd;
};

enum class Bus {
    Hung,
    Answering,
    Missing,
    RefusedTcp,
    HungTcp,
    MissingThenHung,
    HungAbstract,
    Garbage,
    Autolaunch
};

// Makes the bus of a kind in dir and gives its address; the listeners stay up
// as long as the holder lives.
struct BusHolder {
    // Only the member matching the kind is engaged. The listeners close when the holder is
    // destroyed, so it must outlive every use of address.
    std::optional<ListeningSocket> hung;
    std::optional<AnsweringBus> answering;
    std::optional<HungPort> port;
    std::optional<HungAbstract> abstract;
    QByteArray address;
    bool ok = true;

    // ok stays true for kinds that need no listener: Missing, RefusedTcp, Garbage and Autolaunch.
    BusHolder(Bus kind, const QTemporaryDir& dir) {
        const QByteArray path = QFile::encodeName(dir.filePath(u"bus"_s));
        switch (kind) {
        case Bus::Hung:
            ok = hung.emplace(QFile::decodeName(path)).ok;
            address = "unix:path=" + path + ",guid=0123";
            break;
        case Bus::Answering:
            ok = answering.emplace(QFile::decodeName(path)).ok;
            address = "unix:path=" + path;
            break;
        case Bus::Missing:
            address = "unix:path=" + path;
            break;
        case Bus::RefusedTcp:
            // The test expects nothing to listen on port 9 of the loopback, so the connect is
            // refused at once.
            address = "tcp:host=127.0.0.1,port=9";
            break;
        case Bus::HungTcp:
            ok = port.emplace().ok;
            address = "tcp:host=127.0.0.1,port=" + QByteArray::number(port->port);
            break;
        case Bus::MissingThenHung:
            ok = hung.emplace(QFile::decodeName(path)).ok;
            // A semicolon-separated list. The first entry fails at once and the second hangs, so
            // the probe must move past the failure and still give up on the silent socket in time.
            address = "unix:path=/nonexistent/bus;unix:path=" + path;
            break;
        case Bus::HungAbstract: {
            // The pid in the name keeps two runs at once from binding the same abstract name.
            const QByteArray name = "talvirek-test-" + QByteArray::number(::getpid());
            ok = abstract.emplace(name).ok;
            address = "unix:abstract=" + name;
            break;
        }
        case Bus::Garbage:
            address = "this is no bus;=,:";
            break;
        case Bus::Autolaunch:
            // Used only by the window test. asksTheBusBriefly has no row for it.
            address = "autolaunch:";
            break;
        }
    }
};

class TestSessionBus : public QObject {
    Q_OBJECT
private slots:
    void asksTheBusBriefly_data();
    void asksTheBusBriefly();
    void windowOpensWhateverTheBus_data();
    void windowOpensWhateverTheBus();
};

// answers is false only where a socket takes the connection and stays silent. A bus that fails
// quickly counts as answering, so the program need not wait on it.
void TestSessionBus::asksTheBusBriefly_data() {
    QTest::addColumn<Bus>("kind");
    QTest::addColumn<bool>("answers");
    QTest::newRow("hung local socket") << Bus::Hung << false;
    QTest::newRow("answering") << Bus::Answering << true;
    QTest::newRow("no such socket: fails at once anyway") << Bus::Missing << true;
    QTest::newRow("tcp, refused at once") << Bus::RefusedTcp << true;
    QTest::newRow("tcp, taken and never answered") << Bus::HungTcp << false;
    QTest::newRow("a list: missing, then hung") << Bus::MissingThenHung << false;
    QTest::newRow("hung abstract socket") << Bus::HungAbstract << false;
    QTest::newRow("garbage: fails at once anyway") << Bus::Garbage << true;
}

void TestSessionBus::asksTheBusBriefly() {
    QFETCH(Bus, kind);
    QFETCH(bool, answers);
    QTemporaryDir dir;
    BusHolder bus(kind, dir);
    QVERIFY(bus.ok);
    QElapsedTimer clock;
    clock.start();
    // Both the verdict and its cost are checked: whatever sessionbus::answerMs is, no row may take
    // three times that long.
    QCOMPARE(sessionbus::answers(bus.address), answers);
    QVERIFY2(clock.elapsed() < 3 * sessionbus::answerMs,
             qPrintable(QString::number(clock.elapsed())));
}

void TestSessionBus::windowOpensWhateverTheBus_data() {
    QTest::addColumn<Bus>("kind");
    QTest::newRow("hung local socket") << Bus::Hung;
    QTest::newRow("tcp, taken and never answered") << Bus::HungTcp;
    QTest::newRow("a list: missing, then hung") << Bus::MissingThenHung;
    QTest::newRow("hung abstract socket") << Bus::HungAbstract;
    QTest::newRow("garbage") << Bus::Garbage;
    QTest::newRow("autolaunch") << Bus::Autolaunch;
}

// The program runs on a private Xvfb with the given bus address. The test polls xdotool about
// every 50 ms, for up to 30 s, for a window with the exact title.
void TestSessionBus::windowOpensWhateverTheBus() {
    QFETCH(Bus, kind);
    const QString xvfb = QStandardPaths::findExecutable(u"Xvfb"_s);
    const QString xdotool = QStandardPaths::findExecutable(u"xdotool"_s);
    QVERIFY2(!xvfb.isEmpty() && !xdotool.isEmpty(), "needs Xvfb and xdotool (xvfb, xdotool)");
    QTemporaryDir dir;
    BusHolder bus(kind, dir);
    QVERIFY(bus.ok);
    // The program on a display of its own, with the X11 platform and its accessibility bridge.
    QProcess display;
    // With -displayfd 1, Xvfb picks a free display number and writes it to standard output. It is
    // read below to form ":N".
    display.start(xvfb, {u"-displayfd"_s, u"1"_s, u"-screen"_s, u"0"_s, u"1366x768x24"_s,
                         u"-nolisten"_s, u"tcp"_s});
    QVERIFY(display.waitForReadyRead(10000));
    const QString name = u":"_s + QString::fromLatin1(display.readAllStandardOutput()).trimmed();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Removed so the program chooses its platform itself, taking X11 from DISPLAY instead of any
    // platform the test run sets.
    env.remove(u"QT_QPA_PLATFORM"_s);
    env.insert(u"DISPLAY"_s, name);
    env.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, QString::fromLatin1(bus.address));
    env.insert(u"QT_LINUX_ACCESSIBILITY_ALWAYS_ON"_s, u"1"_s);
    QProcess program;
    program.setProcessEnvironment(env);
    QElapsedTimer clock;
    clock.start();
    program.start(QStringLiteral(TALVIREK_PROGRAM), {});
    QVERIFY(program.waitForStarted());
    bool found = false;
    // The loop also stops if the program exits, so a crash counts as no window.
    while (!found && clock.elapsed() < 30000 && program.state() == QProcess::Running) {
        QProcess search;
        search.setProcessEnvironment(env);
        search.start(xdotool, {u"search"_s, u"--name"_s, u"^TALVIREK TEST PROGRAMI$"_s});
        search.waitForFinished(5000);
        // xdotool exits non-zero when nothing matches, and empty output is treated the same way.
        found = search.exitCode() == 0 && !search.readAllStandardOutput().trimmed().isEmpty();
        if (!found)
            QTest::qWait(50);
    }
    // The time is taken before the cleanup and logged for each row, whether or not the window
    // came.
    const qint64 ms = clock.elapsed();
    // Both processes are ended before the QVERIFY2, which returns on failure and would otherwise
    // leave them running.
    program.kill();
    program.waitForFinished();
    display.terminate();
    display.waitForFinished();
    qInfo("%s: window after %lld ms", QTest::currentDataTag(), ms);
    QVERIFY2(found, "the window did not open");
}

QTEST_GUILESS_MAIN(TestSessionBus)
#include "tst_sessionbus.moc"
