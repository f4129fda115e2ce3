#pragma once
// Schedulers that go wrong, for the print tests: one that wants a log-in for
// everything, and a relay in front of a real one that answers slowly, says
// it is busy, or answers without end.

#include "sockets.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <atomic>
#include <chrono>
#include <thread>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

// A scheduler that never answers: it takes connections and says nothing.
using HungScheduler = ListeningSocket;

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
            if (!writeAll(client, QByteArrayLiteral("HTTP/1.1 401 Unauthorized\r\n"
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
        Passed,    // by the scheduler
        Endless,   // an answer that never ends, as fast as it can go
        Trickling, // an answer that goes on by a byte every 5 s
        Lost,      // asked of the scheduler, whose answer is cut after lostAfter bytes
    } answer = Answer::Passed;
    int lostAfter = 0;
    // The question that gets that answer.
    enum class Question {
        Paper,    // the queue's paper: Get-Printer-Attributes for media-col-database
        Default,  // the scheduler's default queue and its description: CUPS-Get-Default
        Queue,    // a queue named by the desktop: any other Get-Printer-Attributes
        Document, // the receipt's document: Send-Document
        Create,   // the receipt's job: Create-Job
        Cancel,   // the cancel of a job given up: Cancel-Job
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

    // What the scheduler answers first, as far as it comes within seconds.
    static QByteArray answerOf(int server) {
        QByteArray answer;
        char buffer[4096];
        pollfd p{server, POLLIN, 0};
        while (::poll(&p, 1, 5000) > 0) {
            const ssize_t n = ::read(server, buffer, sizeof buffer);
            if (n <= 0)
                break;
            answer.append(buffer, n);
            if (answer.contains("\r\n\r\n") && answer.size() > 400)
                break;
        }
        return answer;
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
            const bool paperQuestion = operation == 0x000b && body.contains("media-col-database");
            using Question = SchedulerFaults::Question;
            const bool faulted =
                m_faults.answer != SchedulerFaults::Answer::Passed &&
                ((m_faults.question == Question::Paper && paperQuestion) ||
                 (m_faults.question == Question::Default && operation == 0x4001) ||
                 (m_faults.question == Question::Queue && operation == 0x000b && !paperQuestion) ||
                 (m_faults.question == Question::Document && operation == 0x0006) ||
                 (m_faults.question == Question::Create && operation == 0x0005) ||
                 (m_faults.question == Question::Cancel && operation == 0x0008));
            if (paperQuestion && m_busyLeft > 0) {
                --m_busyLeft;
                if (!writeAll(client, ippStatusOnly(body, 0x0507))) // server-error-busy
                    return false;
            } else if (faulted && m_faults.answer == SchedulerFaults::Answer::Lost) {
                if (writeAll(server, headers + body))
                    writeAll(client, answerOf(server).left(m_faults.lostAfter));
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
