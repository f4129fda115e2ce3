#pragma once
// Pieces of a printing system for the print tests: queue descriptions of
// receipt rolls, a scheduler that never answers, and a relay in front of a
// real one that answers slowly or says it is busy.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <atomic>
#include <chrono>
#include <list>
#include <thread>

#include <poll.h>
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

// What a scheduler does wrong, played by a relay in front of a real one.
struct SchedulerFaults {
    // Every answer of the scheduler is held back this long: a slow scheduler.
    std::chrono::milliseconds delay{0};
    // The question for a queue's paper (the request that asks for
    // media-col-database) is answered "busy" this many times, not passed on.
    int busy = 0;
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
            m_acceptor = std::thread([this] { acceptLoop(); });
    }
    ~SchedulerRelay() {
        m_stop = true;
        if (m_acceptor.joinable())
            m_acceptor.join();
        for (std::thread& t : m_connections)
            t.join();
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
    static bool writeAll(int fd, const char* data, ssize_t size) {
        while (size > 0) {
            const ssize_t n = ::write(fd, data, std::size_t(size));
            if (n <= 0)
                return false;
            data += n;
            size -= n;
        }
        return true;
    }
    static bool writeAll(int fd, const QByteArray& data) {
        return writeAll(fd, data.constData(), data.size());
    }
    void acceptLoop() {
        while (!m_stop) {
            pollfd p{m_listener.fd(), POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            const int client = ::accept(m_listener.fd(), nullptr, nullptr);
            if (client < 0)
                continue;
            m_connections.emplace_back([this, client] { relay(client); });
        }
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
            const bool paperQuestion = body.size() > 4 && body.at(2) == 0 && body.at(3) == 0x0b &&
                                       body.contains("media-col-database");
            if (paperQuestion && m_busyLeft > 0) {
                --m_busyLeft;
                if (!writeAll(client, ippStatusOnly(body, 0x0507))) // server-error-busy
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
        bool passThrough = m_faults.busy == 0;
        QByteArray pending;
        if (::connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            char buffer[65536];
            while (!m_stop) {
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
    std::atomic<bool> m_stop{false};
    std::thread m_acceptor;
    std::list<std::thread> m_connections;
};
