#pragma once
// Sockets for the fakes the system tests put in the place of a service: a
// listener that never answers, its serving threads, and a free loopback port.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <atomic>
#include <cstdio>
#include <functional>
#include <list>
#include <thread>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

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
