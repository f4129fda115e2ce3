#pragma once
// Pieces of a printing system for the print tests: a private scheduler,
// queue descriptions of receipt rolls, a scheduler that never answers, and a
// relay in front of a real one that answers slowly or says it is busy.

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTest>

#include <atomic>
#include <chrono>
#include <functional>
#include <list>
#include <thread>

#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

// One paper a PPD lists: its PPD name, size and margins in millimetres.
struct PpdPaper {
    QString name;
    double widthMm, lengthMm, sideMarginMm, endMarginMm;
};

// A PPD for a printer with the given papers, the first its default, so CUPS
// reports that one as the queue's default.
inline QByteArray papersPpd(const QString& model, const QList<PpdPaper>& papers) {
    auto pt = [](double mm) { return QString::number(mm * 72.0 / 25.4, 'f', 2); };
    QString sizes, regions, areas, dimensions;
    for (const PpdPaper& p : papers) {
        const QString w = pt(p.widthMm), l = pt(p.lengthMm);
        const QString set = QStringLiteral("*%1 %2/%2: \"<</PageSize[%3 %4]>>setpagedevice\"\n");
        sizes += set.arg(QStringLiteral("PageSize"), p.name, w, l);
        regions += set.arg(QStringLiteral("PageRegion"), p.name, w, l);
        areas += QStringLiteral("*ImageableArea %1/%1: \"%2 %3 %4 %5\"\n")
                     .arg(p.name, pt(p.sideMarginMm), pt(p.endMarginMm),
                          pt(p.widthMm - p.sideMarginMm), pt(p.lengthMm - p.endMarginMm));
        dimensions += QStringLiteral("*PaperDimension %1/%1: \"%2 %3\"\n").arg(p.name, w, l);
    }
    const QString first = papers.isEmpty() ? QString() : papers.first().name;
    QString text =
        QStringLiteral(
            "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n"
            "*LanguageVersion: English\n*LanguageEncoding: ISOLatin1\n*PCFileName: \"TVTEST.PPD\"\n"
            "*Manufacturer: \"TALVIREK\"\n*Product: \"(%1)\"\n*ModelName: \"%1\"\n"
            "*ShortNickName: \"%1\"\n*NickName: \"%1\"\n*PSVersion: \"(3010.000) 0\"\n"
            "*LanguageLevel: \"3\"\n*ColorDevice: False\n*DefaultColorSpace: Gray\n"
            "*FileSystem: False\n*Throughput: \"1\"\n*LandscapeOrientation: Plus90\n"
            "*TTRasterizer: Type42\n*DefaultResolution: 203dpi\n"
            "*OpenUI *PageSize/Media Size: PickOne\n*OrderDependency: 10 AnySetup *PageSize\n"
            "*DefaultPageSize: %2\n%3*CloseUI: *PageSize\n*OpenUI *PageRegion: PickOne\n"
            "*OrderDependency: 10 AnySetup *PageRegion\n*DefaultPageRegion: %2\n"
            "%4*CloseUI: *PageRegion\n*DefaultImageableArea: %2\n%5"
            "*DefaultPaperDimension: %2\n%6"
            "*DefaultFont: Courier\n*Font Courier: Standard \"(002.004S)\" Standard ROM\n")
            .arg(model, first, sizes, regions, areas, dimensions);
    return text.toLatin1();
}

// A PPD for a printer whose only paper is widthMm x lengthMm with the given
// side margins, so CUPS reports that paper as the queue's default.
inline QByteArray paperPpd(const QString& model, const QString& paper, double widthMm,
                           double lengthMm, double sideMarginMm, double endMarginMm) {
    return papersPpd(model, {{paper, widthMm, lengthMm, sideMarginMm, endMarginMm}});
}

// A local socket listening at a path, removed again when it goes. On its own
// it takes connections and never says a word: a hung scheduler, or a hung bus.
class ListeningSocket {
public:
    explicit ListeningSocket(const QString& path)
        : m_path(QFile::encodeName(path))
        , m_fd(::socket(AF_UNIX, SOCK_STREAM, 0)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", m_path.constData());
        ::unlink(m_path.constData());
        ok = ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
             ::listen(m_fd, 64) == 0;
    }
    ~ListeningSocket() {
        ::close(m_fd);
        ::unlink(m_path.constData());
    }
    ListeningSocket(const ListeningSocket&) = delete;
    ListeningSocket& operator=(const ListeningSocket&) = delete;
    int fd() const { return m_fd; }
    bool ok = false;

private:
    QByteArray m_path;
    int m_fd;
};
using HungScheduler = ListeningSocket;

// Writes all of data to a socket; false once the other side has gone.
inline bool writeAll(int fd, const char* data, ssize_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, std::size_t(size));
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}
inline bool writeAll(int fd, const QByteArray& data) {
    return writeAll(fd, data.constData(), data.size());
}

// A listener's threads: one takes the connections, each connection is served
// on a thread of its own; all are stopped and joined when it goes (declare it
// last, so that it goes first).
class ServingThreads {
public:
    ServingThreads() = default;
    ~ServingThreads() {
        m_stop = true;
        if (m_acceptor.joinable())
            m_acceptor.join();
        for (std::thread& t : m_connections)
            t.join();
    }
    ServingThreads(const ServingThreads&) = delete;
    ServingThreads& operator=(const ServingThreads&) = delete;

    void start(int listener, std::function<void(int client)> serve) {
        m_acceptor = std::thread([this, listener, serve = std::move(serve)] {
            while (!m_stop) {
                pollfd p{listener, POLLIN, 0};
                if (::poll(&p, 1, 50) <= 0)
                    continue;
                const int client = ::accept(listener, nullptr, nullptr);
                if (client >= 0)
                    m_connections.emplace_back([serve, client] { serve(client); });
            }
        });
    }
    // Whether the serving should end: the holder is going.
    bool stopping() const { return m_stop; }

private:
    std::atomic<bool> m_stop{false};
    std::thread m_acceptor;
    std::list<std::thread> m_connections;
};

// A scheduler that wants a log-in for everything: each request is answered
// "401 Unauthorized", on a connection that stays open for the next.
class LoginScheduler {
public:
    explicit LoginScheduler(const QString& path)
        : m_listener(path) {
        ok = m_listener.ok;
        if (ok)
            m_threads.start(m_listener.fd(), [this](int client) { serve(client); });
    }
    bool ok = false;
    // How many requests were refused.
    int refused() const { return m_refused; }

private:
    void serve(int client) {
        QByteArray pending;
        char buffer[4096];
        while (!m_threads.stopping()) {
            pollfd p{client, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            const ssize_t got = ::read(client, buffer, sizeof buffer);
            if (got <= 0)
                break;
            pending.append(buffer, got);
            // A request's headers, and its body by its length (IPP requests
            // are small; a chunked one is refused at its headers).
            const qsizetype end = pending.indexOf("\r\n\r\n");
            if (end < 0)
                continue;
            pending.clear();
            ++m_refused;
            if (!writeAll(client, QByteArrayLiteral(
                                      "HTTP/1.1 401 Unauthorized\r\n"
                                      "WWW-Authenticate: Basic realm=\"CUPS\"\r\n"
                                      "Content-Length: 0\r\n\r\n")))
                break;
        }
        ::close(client);
    }

    ListeningSocket m_listener;
    std::atomic<int> m_refused{0};
    ServingThreads m_threads; // last: it goes first
};

// What a scheduler does wrong, played by a relay in front of a real one.
struct SchedulerFaults {
    // Every answer of the scheduler is held back this long: a slow scheduler.
    std::chrono::milliseconds delay{0};
    // The question for a queue's paper (the request that asks for
    // media-col-database) is answered "busy" this many times, not passed on.
    int busy = 0;
    // How a question is answered (the paper question once no longer busy).
    enum class Answer {
        Passed,   // by the scheduler
        Endless,  // an answer that never ends, as fast as it can go
        Trickling // an answer that goes on by a byte every 5 s
    } answer = Answer::Passed;
    // The question that gets that answer.
    enum class Question {
        Paper,    // the queue's paper: Get-Printer-Attributes for media-col-database
        Default,  // the scheduler's default queue and its description: CUPS-Get-Default
        Queue,    // a queue named by the desktop: any other Get-Printer-Attributes
        Document, // the receipt's document: Send-Document
    } question = Question::Paper;
};

// Stands between the program and a scheduler's socket, and plays its faults.
class SchedulerRelay {
public:
    SchedulerRelay(const QString& path, const QString& upstream, SchedulerFaults faults)
        : m_listener(path)
        , m_upstream(QFile::encodeName(upstream))
        , m_faults(faults)
        , m_busyLeft(faults.busy) {
        ok = m_listener.ok;
        if (ok)
            m_threads.start(m_listener.fd(), [this](int client) { relay(client); });
    }
    bool ok = false;
    // How many busy answers were given.
    int busyAnswers() const { return m_faults.busy - m_busyLeft; }

private:
    static sockaddr_un addressOf(const QByteArray& path) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.constData());
        return address;
    }
    // An IPP answer with nothing but a status, to the request it answers.
    static QByteArray ippStatusOnly(const QByteArray& request, quint16 status) {
        QByteArray ipp = request.left(2); // the request's version
        ipp += char(status >> 8);
        ipp += char(status & 0xff);
        ipp += request.mid(4, 4); // its request-id
        ipp += '\x01';
        auto attribute = [&ipp](char tag, const QByteArray& name, const QByteArray& value) {
            ipp += tag;
            ipp += char(name.size() >> 8);
            ipp += char(name.size() & 0xff);
            ipp += name;
            ipp += char(value.size() >> 8);
            ipp += char(value.size() & 0xff);
            ipp += value;
        };
        attribute('\x47', "attributes-charset", "utf-8");
        attribute('\x48', "attributes-natural-language", "en");
        ipp += '\x03';
        return "HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\nContent-Length: " +
               QByteArray::number(ipp.size()) + "\r\n\r\n" + ipp;
    }

    // A successful answer whose attributes never end (or come a byte at a
    // time), until the program hangs up or the relay goes.
    void answerForEver(int client, const QByteArray& request) {
        QByteArray start = request.left(2) + QByteArray(2, '\0') + request.mid(4, 4) + '\x01';
        const QByteArray name = "media-supported", value(1024, 'x');
        QByteArray attribute(1, '\x44'); // a keyword
        for (const QByteArray& part : {name, value}) {
            attribute += char(part.size() >> 8);
            attribute += char(part.size() & 0xff);
            attribute += part;
        }
        auto chunk = [](const QByteArray& data) -> QByteArray {
            return QByteArray::number(data.size(), 16) + "\r\n" + data + "\r\n";
        };
        if (!writeAll(client, QByteArrayLiteral("HTTP/1.1 200 OK\r\nContent-Type: "
                                                "application/ipp\r\nTransfer-Encoding: "
                                                "chunked\r\n\r\n") +
                                  chunk(start)))
            return;
        const bool trickling = m_faults.answer == SchedulerFaults::Answer::Trickling;
        const QByteArray block = chunk(trickling ? attribute.left(1) : attribute.repeated(64));
        qsizetype at = 0;
        while (!m_threads.stopping()) {
            if (trickling) {
                for (int tenth = 0; tenth < 50 && !m_threads.stopping(); ++tenth)
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                const QByteArray one = chunk(attribute.mid(at++ % attribute.size(), 1));
                if (!writeAll(client, one))
                    return;
            } else if (!writeAll(client, block)) {
                return;
            }
        }
    }

    // Takes the whole requests in pending: each is passed on, or answered
    // "busy". A chunked request (a document) and all after it pass as they come.
    bool takeRequests(QByteArray& pending, bool& passThrough, int client, int server) {
        while (!passThrough) {
            const qsizetype end = pending.indexOf("\r\n\r\n");
            if (end < 0)
                return true;
            QByteArray headers = pending.left(end + 4);
            if (headers.contains("Transfer-Encoding: chunked")) {
                passThrough = true;
                const bool sent = writeAll(server, pending);
                pending.clear();
                return sent;
            }
            qsizetype length = 0;
            if (const qsizetype at = headers.indexOf("Content-Length: "); at >= 0)
                length = headers.mid(at + 16, headers.indexOf('\r', at) - at - 16).toLongLong();
            // The relay says "go on" itself: the scheduler never sees the request's Expect.
            if (const qsizetype at = headers.indexOf("Expect: 100-continue\r\n"); at >= 0) {
                headers.remove(at, 22);
                if (!m_continued && !writeAll(client, "HTTP/1.1 100 Continue\r\n\r\n"))
                    return false;
                m_continued = true;
            }
            if (pending.size() < end + 4 + length)
                return true;
            const QByteArray body = pending.mid(end + 4, length);
            pending.remove(0, end + 4 + length);
            m_continued = false;
            const int operation =
                body.size() > 4 ? (quint8(body.at(2)) << 8) | quint8(body.at(3)) : 0;
            const bool paperQuestion =
                operation == 0x000b && body.contains("media-col-database");
            using Question = SchedulerFaults::Question;
            const bool faulted =
                m_faults.answer != SchedulerFaults::Answer::Passed &&
                ((m_faults.question == Question::Paper && paperQuestion) ||
                 (m_faults.question == Question::Default && operation == 0x4001) ||
                 (m_faults.question == Question::Queue && operation == 0x000b && !paperQuestion) ||
                 (m_faults.question == Question::Document && operation == 0x0006));
            if (paperQuestion && m_busyLeft > 0) {
                --m_busyLeft;
                if (!writeAll(client, ippStatusOnly(body, 0x0507))) // server-error-busy
                    return false;
            } else if (faulted) {
                answerForEver(client, body);
                return false;
            } else if (!writeAll(server, headers + body)) {
                return false;
            }
        }
        return writeAll(server, pending) && (pending.clear(), true);
    }

    void relay(int client) {
        const int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address = addressOf(m_upstream);
        bool passThrough = m_faults.busy == 0 && m_faults.answer == SchedulerFaults::Answer::Passed;
        QByteArray pending;
        if (::connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            char buffer[65536];
            while (!m_threads.stopping()) {
                pollfd p[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
                if (::poll(p, 2, 50) <= 0)
                    continue;
                if (p[0].revents) {
                    const ssize_t n = ::read(client, buffer, sizeof buffer);
                    if (n <= 0)
                        break;
                    pending.append(buffer, n);
                    if (!takeRequests(pending, passThrough, client, server))
                        break;
                }
                if (p[1].revents) {
                    const ssize_t n = ::read(server, buffer, sizeof buffer);
                    if (n <= 0)
                        break;
                    std::this_thread::sleep_for(m_faults.delay);
                    if (!writeAll(client, buffer, n))
                        break;
                }
            }
        }
        ::close(server);
        ::close(client);
    }

    ListeningSocket m_listener;
    QByteArray m_upstream;
    SchedulerFaults m_faults;
    std::atomic<int> m_busyLeft;
    bool m_continued = false; // (one connection at a time asks the paper question)
    ServingThreads m_threads; // last: goes first
};

// Runs a tool and gives its output; the tools' messages are read by the
// tests, so they speak English whatever the locale.
inline QString run(const QString& program, const QStringList& arguments, int* exitCode = nullptr) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LANG"), QStringLiteral("C"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    env.insert(QStringLiteral("LANGUAGE"), QStringLiteral("C"));
    p.setProcessEnvironment(env);
    // The administration tools live in sbin, which a plain user's PATH may lack.
    QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty())
        path = QStandardPaths::findExecutable(
            program, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    p.start(path.isEmpty() ? program : path, arguments);
    p.waitForFinished(30000);
    if (exitCode)
        *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAll());
}

// A TCP port on the loopback interface that nothing listens on now.
inline int freeLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

// A CUPS scheduler of the test's own: configuration, spool and logs in a
// folder, listening on a loopback port as on a desktop and on a local socket
// for the relays in front of it. An ordinary user runs it as itself.
class PrivateCups {
public:
    PrivateCups(const QString& root, const QString& server, const QString& socket)
        : m_root(root)
        , m_server(server)
        , m_socket(socket) {}
    ~PrivateCups() { stop(); }
    PrivateCups(const PrivateCups&) = delete;
    PrivateCups& operator=(const PrivateCups&) = delete;

    bool start() {
        const QString dir = m_root;
        QFile conf(dir + QStringLiteral("/cupsd.conf"));
        if (!conf.open(QIODevice::WriteOnly))
            return false;
        // A loopback port as on a desktop, and a socket for the slow-scheduler relay.
        conf.write(QStringLiteral("Listen %1\nListen %2\nLogLevel info\nBrowsing Off\n"
                                  "DefaultAuthType None\nWebInterface No\nPreserveJobFiles Yes\n"
                                  "PreserveJobHistory Yes\n"
                                  "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                  "<Policy default>\n  <Limit All>\n    Order deny,allow\n"
                                  "  </Limit>\n</Policy>\n")
                       .arg(m_server, m_socket)
                       .toUtf8());
        conf.close();
        QFile files(dir + QStringLiteral("/cups-files.conf"));
        if (!files.open(QIODevice::WriteOnly))
            return false;
        QString text =
            QStringLiteral("FileDevice Yes\nServerRoot %1\nStateDir %1/state\nCacheDir %1/cache\n"
                           "RequestRoot %1/spool\nTempDir %1/tmp\nDataDir /usr/share/cups\n"
                           "ServerBin /usr/lib/cups\nAccessLog %1/log/access_log\n"
                           "ErrorLog %1/log/error_log\nPageLog %1/log/page_log\n"
                           "Printcap %1/printcap\n")
                .arg(dir);
        if (geteuid() == 0) {
            text += QStringLiteral("Group lp\nSystemGroup root\n");
        } else {
            // An ordinary user runs the scheduler as itself, as CUPS's own tests do.
            const QString user = run(QStringLiteral("id"), {QStringLiteral("-un")}).trimmed();
            const QString group = run(QStringLiteral("id"), {QStringLiteral("-gn")}).trimmed();
            text += QStringLiteral("User %1\nGroup %2\nSystemGroup %2\n").arg(user, group);
        }
        files.write(text.toUtf8());
        files.close();
        for (const char* sub : {"state", "cache", "spool", "tmp", "log", "ppd"})
            QDir(dir).mkpath(QString::fromLatin1(sub));
        QFile::setPermissions(dir, QFileDevice::Permissions(0x7755));
        QFile::setPermissions(dir + QStringLiteral("/tmp"), QFileDevice::Permissions(0x7777));

        m_cupsd.setProcessChannelMode(QProcess::MergedChannels);
        m_cupsd.start(QStringLiteral("/usr/sbin/cupsd"),
                      {QStringLiteral("-f"), QStringLiteral("-c"),
                       dir + QStringLiteral("/cupsd.conf"), QStringLiteral("-s"),
                       dir + QStringLiteral("/cups-files.conf")});
        if (!m_cupsd.waitForStarted(10000))
            return false;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 15000) {
            int code = 0;
            if (run(QStringLiteral("lpstat"), {QStringLiteral("-r")}, &code)
                    .contains(QStringLiteral("is running")) &&
                code == 0)
                return true;
            if (m_cupsd.state() == QProcess::NotRunning)
                return false;
            QTest::qWait(100);
        }
        return false;
    }

    void stop() {
        if (m_cupsd.state() != QProcess::NotRunning) {
            ::kill(pid_t(m_cupsd.processId()), SIGCONT);
            m_cupsd.terminate();
            if (!m_cupsd.waitForFinished(10000))
                m_cupsd.kill();
        }
    }

    bool running() const { return m_cupsd.state() != QProcess::NotRunning; }
    qint64 pid() const { return m_cupsd.processId(); }
    // What the scheduler said, for a failure's message.
    QString output() { return QString::fromUtf8(m_cupsd.readAll()); }

private:
    QString m_root;
    QString m_server;
    QString m_socket;
    QProcess m_cupsd;
};
