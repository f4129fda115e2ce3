#include "sessionbus.h"

#include <QList>

#include <cerrno>
#include <chrono>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
// One "unix:path=..." or "unix:abstract=..." address as a socket address.
bool socketAddress(const QByteArray& entry, sockaddr_un* address, socklen_t* size) {
    if (!entry.startsWith("unix:"))
        return false;
    for (const QByteArray& pair : entry.mid(5).split(',')) {
        const bool abstract = pair.startsWith("abstract=");
        if (!abstract && !pair.startsWith("path="))
            continue;
        const QByteArray path = pair.mid(pair.indexOf('=') + 1);
        if (path.isEmpty() || std::size_t(path.size()) + 1 >= sizeof address->sun_path)
            return false;
        std::memset(address, 0, sizeof *address);
        address->sun_family = AF_UNIX;
        const int offset = abstract ? 1 : 0; // an abstract name starts with a NUL
        std::memcpy(address->sun_path + offset, path.constData(), std::size_t(path.size()));
        *size = socklen_t(offsetof(sockaddr_un, sun_path) + std::size_t(offset + path.size()) +
                          (abstract ? 0 : 1));
        return true;
    }
    return false;
}

bool waitFor(int fd, short events, int ms) {
    pollfd p{fd, events, 0};
    int r;
    do
        r = ::poll(&p, 1, ms);
    while (r < 0 && errno == EINTR);
    return r > 0;
}

// Connects and says the first words of the bus protocol; true if the bus
// answers in time or cannot be reached at all (then it costs no wait either).
bool socketAnswers(const sockaddr_un& address, socklen_t size) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return true;
    bool answered = true;
    const int connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), size);
    if (connected == 0 || (errno == EINPROGRESS && waitFor(fd, POLLOUT, sessionbus::answerMs))) {
        const QByteArray hello = QByteArray(1, '\0') + "AUTH EXTERNAL " +
                                 QByteArray::number(::getuid()).toHex() + "\r\n";
        answered = ::send(fd, hello.constData(), std::size_t(hello.size()), MSG_NOSIGNAL) < 0 ||
                   waitFor(fd, POLLIN, sessionbus::answerMs);
    } else if (connected != 0 && errno == EINPROGRESS) {
        answered = false; // not even the connection in time
    }
    ::close(fd);
    return answered;
}
} // namespace

namespace sessionbus {

bool answers(const QByteArray& address) {
    // The first entry that is a local socket is the one a client would use.
    for (const QByteArray& entry : address.split(';')) {
        sockaddr_un socket;
        socklen_t size = 0;
        if (socketAddress(entry, &socket, &size))
            return socketAnswers(socket, size);
    }
    return true;
}

void avoidIfHung() {
    const QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    if (address.isEmpty() || answers(address))
        return;
    // A path that cannot exist: every client of the bus in this process gives up at once.
    qputenv("DBUS_SESSION_BUS_ADDRESS",
            "unix:path=/nonexistent/talvirek-session-bus-did-not-answer");
}

} // namespace sessionbus
