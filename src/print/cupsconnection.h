#pragma once
// One connection to the CUPS scheduler for one receipt: every wait on it is
// bounded as silence, every answer by its size and shape, and another thread
// can cut it at any moment.

#include <QByteArray>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <initializer_list>
#include <mutex>

typedef struct _http_s http_t;
typedef struct _ipp_s ipp_t;

class CupsConnection {
public:
    // A receipt is given up once the scheduler has sent nothing for this long.
    // libcups asks whether to go on only after a whole wait has passed in
    // silence, and some of its waits give up at that moment without asking:
    // so one wait is the whole limit, and a wait that ends silent ends the
    // receipt. A cut ends any wait at once.
    static constexpr std::chrono::seconds silenceLimit{15};

    CupsConnection() = default;
    ~CupsConnection();
    CupsConnection(const CupsConnection&) = delete;
    CupsConnection& operator=(const CupsConnection&) = delete;

    // Connects to the scheduler the desktop uses (CUPS_SERVER, client.conf),
    // waiting in silence for at most `silence`. A host name is looked up for
    // at most that long too; the host found is kept for connections after it.
    bool connect(std::chrono::milliseconds silence = silenceLimit);
    // The same scheduler again, on a connection of its own.
    bool connectLike(const CupsConnection& other, std::chrono::milliseconds silence);
    // Sends a request (freed here), with its document if any, and reads its
    // answer; the answer (owned by the caller) or nothing.
    ipp_t* ask(ipp_t* request, const char* resource, const QByteArray& document = {});
    // Whether the whole document of the last request left for the scheduler.
    bool documentLeft() const { return m_documentLeft; }
    // Whether the connection can still be asked.
    bool usable() const { return m_http && !m_cut && !m_broken; }
    bool cutOff() const { return m_cut; }
    const std::atomic<bool>& cutFlag() const { return m_cut; }
    // From another thread: ends every wait at once. It touches no libcups
    // object: it shuts down a handle of our own on the connection's socket,
    // kept the same socket's when libcups connects again on its own.
    void cut();

    // Whether an answer was an IPP success.
    static bool succeeded(ipp_t* answer);
    // A request by the user running the counter about what `uri` names (a
    // printer or a job; nothing for the scheduler itself), asking for `wanted`.
    static ipp_t* newRequest(int operation, const char* uriAttribute, const char* uri,
                             std::initializer_list<const char*> wanted = {});
    // The scheduler's own addresses of a queue and a job.
    static QByteArray printerUri(const QByteArray& queue);
    static QByteArray jobUri(int job);

private:
    bool open(std::chrono::milliseconds silence);
    // The cut's handle follows the socket libcups uses now.
    void followSocket();

    std::mutex m_lock;        // guards the cut's handle against cut()
    http_t* m_http = nullptr; // the printing thread's alone
    QByteArray m_host;        // the scheduler as connected: a socket path or an address
    int m_socket = -1;        // the socket the cut's handle is on
    int m_cutFd = -1;         // a duplicate of it
    std::atomic<bool> m_cut{false};
    bool m_broken = false; // an answer was left half read: the connection is of no more use
    bool m_documentLeft = false;
};
