/*
 * Turns a host into an address to connect to without waiting on the resolver past a bound. Socket
 * paths and numeric addresses come back as they are. A name is resolved by getaddrinfo on a
 * detached thread, which leaves its answer in a shared Lookup, while the caller waits on its
 * condition variable until the answer, the bound or cut. The Lookup lives in a shared_ptr so that
 * the thread can still write to it after the caller has given up.
 */
#include "hostlookup.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace {
// Takes off brackets and any zone after '%', since inet_pton accepts neither: "[fe80::1%eth0]" is
// tested as "fe80::1".
bool isNumeric(const QByteArray& host) {
    in6_addr address{};
    QByteArray bare = host;
    if (bare.startsWith('[') && bare.endsWith(']'))
        bare = bare.mid(1, bare.size() - 2);
    bare = bare.left(bare.indexOf('%') >= 0 ? bare.indexOf('%') : bare.size());
    return inet_pton(AF_INET, bare.constData(), &address) == 1 ||
           inet_pton(AF_INET6, bare.constData(), &address) == 1;
}

// What one lookup leaves behind; shared with its thread, which may outlive the wait.
struct Lookup {
    std::mutex lock;
    std::condition_variable done;
    bool finished = false;
    QByteArray address;
};
} // namespace

std::optional<QByteArray> numericHost(const QByteArray& host, std::chrono::milliseconds bound,
                                      const std::atomic<bool>& cut) {
    if (host.isEmpty())
        return std::nullopt;
    // A leading '/' is a local socket path, which needs no lookup.
    if (host.startsWith('/') || isNumeric(host))
        return host;
    auto lookup = std::make_shared<Lookup>();
    // getaddrinfo cannot be interrupted: it runs on a thread of its own, left
    // to finish by itself when the bound is up.
    std::thread([lookup, host] {
        addrinfo hints{};
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        QByteArray address;
        if (getaddrinfo(host.constData(), nullptr, &hints, &found) == 0) {
            char text[NI_MAXHOST];
            // Keeps the first address getnameinfo can write in numeric form; the loop ends as soon
            // as one is set.
            for (addrinfo* a = found; a && address.isEmpty(); a = a->ai_next)
                if (getnameinfo(a->ai_addr, a->ai_addrlen, text, sizeof text, nullptr, 0,
                                NI_NUMERICHOST) == 0)
                    address = text;
            freeaddrinfo(found);
        }
        // Written under the lock so that the waiting caller sees address and finished together.
        std::lock_guard guard(lookup->lock);
        lookup->address = address;
        lookup->finished = true;
        lookup->done.notify_all();
    }).detach();
    const auto end = std::chrono::steady_clock::now() + bound;
    std::unique_lock guard(lookup->lock);
    // Waits in slices of 100 ms so that cut is noticed within one slice; a spurious wake only goes
    // round the loop again.
    while (!lookup->finished && !cut && std::chrono::steady_clock::now() < end)
        lookup->done.wait_for(guard, std::chrono::milliseconds(100));
    // A lookup that failed leaves address empty, so it also gives nothing.
    if (!lookup->finished || cut || lookup->address.isEmpty())
        return std::nullopt;
    return lookup->address;
}
