#pragma once
// One conversation with the CUPS scheduler for one receipt, on a connection
// of our own whose every wait is bounded and which another thread can cut.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>

typedef struct _http_s http_t;
typedef struct cups_dest_s cups_dest_t;

// The paper of a paged queue: size and printable margins in millimetres.
struct QueuePaper {
    QString media; // the queue's own name for it, sent back with the job
    double width = 210;
    double length = 297;
    double left = 6.35, top = 6.35, right = 6.35, bottom = 6.35;
};

// What kind of printer the default queue is, and what it asks of a receipt.
struct QueueInfo {
    QString name;
    bool raw = false; // no driver: the bytes go to the printer as they are
    QueuePaper paper;
    QList<QPair<QString, QString>> options; // the queue's default options
    QString option(const QString& key) const;
};

class CupsQueue {
public:
    // How long the scheduler may stay silent within one wait before the
    // receipt is given up. libcups asks whether to go on waiting every
    // pollSeconds, but some of its waits give up after one such period without
    // asking, so the period is not short; a cut ends any wait at once.
    static constexpr std::chrono::milliseconds silenceLimit{15000};
    static constexpr double pollSeconds = 5;

    CupsQueue() = default;
    ~CupsQueue();
    CupsQueue(const CupsQueue&) = delete;
    CupsQueue& operator=(const CupsQueue&) = delete;

    // Connects to the scheduler the desktop uses (CUPS_SERVER, client.conf).
    bool connect();
    // The default destination (the user's own default first, as lpoptions
    // says, then the scheduler's), or nothing when there is none.
    std::optional<QueueInfo> defaultQueue();
    // Sends one document as one job. False on any failure.
    bool send(const QueueInfo& queue, const QByteArray& document, const char* format,
              const QString& title);
    // From another thread: ends every wait at once; the job in progress fails.
    void cut();

private:
    static int keepWaiting(http_t* http, void* self);
    // A job begun and never finished would wait as "incoming" for a quarter
    // of an hour: it is cancelled on a connection of its own, briefly. Where
    // the scheduler's answer with its number was cut off (job 0), ours are
    // the empty ones of this title begun since the request.
    static void cancelAbandoned(const QByteArray& queue, int job, const QByteArray& title,
                                time_t since);

    std::mutex m_lock;
    http_t* m_http = nullptr;
    int m_cancelConnect = 0;
    std::atomic<bool> m_cut{false};
    std::chrono::steady_clock::time_point m_lastCallback{};
    std::chrono::milliseconds m_silence{0};
};
