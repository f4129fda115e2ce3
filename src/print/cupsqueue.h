#pragma once
// One conversation with the CUPS scheduler for one receipt, on a connection
// of our own whose every wait is bounded and which another thread can cut.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <atomic>
#include <cstddef>
#include <chrono>
#include <mutex>
#include <optional>

typedef struct _http_s http_t;
typedef struct _ipp_s ipp_t;
typedef struct cups_option_s cups_option_t;

// The paper of a paged queue: size and printable margins in millimetres.
struct QueuePaper {
    QString media; // the queue's own name for it, sent back with the job
    double width = 210;
    double length = 297;
    double left = 6.35, top = 6.35, right = 6.35, bottom = 6.35;
};

// The paper a receipt can go on: anything else (a queue's absurd default, or
// margins that leave no room) and the receipt goes on A4.
bool receiptFits(const QueuePaper& paper);

// What kind of printer the default queue is, and what it asks of a receipt.
struct QueueInfo {
    QString name;
    bool raw = false; // no driver: the bytes go to the printer as they are
    QueuePaper paper;
    QList<QPair<QString, QString>> options; // the queue's default options
    QString option(const QString& key) const;
    void setOption(const QString& key, const QString& value);
};

class CupsQueue {
public:
    // A receipt is given up once the scheduler has sent nothing for this long.
    // libcups asks whether to go on only after a whole wait has passed in
    // silence, and some of its waits give up at that moment without asking:
    // so one wait is the whole limit, and a wait that ends silent ends the
    // receipt. A cut ends any wait at once.
    static constexpr std::chrono::seconds silenceLimit{15};
    // No answer of the scheduler's to our questions is read past this: one
    // that goes on is a fault, and the connection is given up.
    static constexpr std::size_t largestAnswer = 4u << 20;

    CupsQueue() = default;
    ~CupsQueue();
    CupsQueue(const CupsQueue&) = delete;
    CupsQueue& operator=(const CupsQueue&) = delete;

    // Connects to the scheduler the desktop uses (CUPS_SERVER, client.conf).
    // A host name is looked up for at most the silence limit.
    bool connect();
    // The default destination (the user's own default first, as lpoptions
    // says, then the scheduler's) with its options, or nothing when there is none.
    std::optional<QueueInfo> defaultQueue();
    // The paper a paged queue gives its receipts; a queue that names none
    // keeps A4.
    void readPaper(QueueInfo& queue);
    // Sends one document as one job: its number, or 0 on any failure.
    int send(const QueueInfo& queue, const QByteArray& document, const char* format,
             const QString& title);
    // Follows a job sent until the scheduler says it is done: true once it
    // is completed; false when it was cancelled or aborted, or when the wait
    // was cut, and then the job is cancelled, so that nothing comes out late.
    bool follow(const QueueInfo& queue, int job, const QString& title);
    // From another thread: ends every wait at once; the job in progress fails.
    // It touches no libcups object: it shuts down a handle of our own on the
    // connection's socket, and the printing thread finds the connection dead.
    void cut();

private:
    static int keepWaiting(http_t* http, void* self);
    // Sends a request (freed here), with its document if any, and reads its
    // answer, at most largestAnswer bytes; the answer (owned by the caller)
    // or nothing.
    ipp_t* ask(ipp_t* request, const char* resource, const QByteArray& document = {});
    // Whether an answer was an IPP success.
    static bool succeeded(ipp_t* response);
    // The queue's description and default options (the scheduler's default
    // queue's for no name), or nothing.
    std::optional<QueueInfo> describe(const QByteArray& name);
    // What the queue says of its paper (media-default, media-col-database),
    // or nothing; owned by the caller.
    ipp_t* paperAttributes(const QueueInfo& queue);
    // Asks for a job on the queue; its number, or 0.
    int createJob(const QByteArray& queue, const QByteArray& title, int count,
                  cups_option_t* options);
    // Sends the job's one document; whether the scheduler took it.
    bool sendDocument(const QByteArray& queue, int job, const QByteArray& title,
                      const char* format, const QByteArray& document);
    // A job begun and never finished would wait as "incoming" for a quarter
    // of an hour: it is cancelled on a connection of its own, briefly. Where
    // the scheduler's answer with its number was cut off (job 0), ours are
    // the empty ones of this title begun since the request.
    void cancelAbandoned(const QByteArray& queue, int job, const QByteArray& title,
                         time_t since) const;

    std::mutex m_lock;        // guards m_cutFd against cut()
    http_t* m_http = nullptr; // the printing thread's alone
    QByteArray m_host;        // the scheduler as connected: a socket path or an address
    int m_cutFd = -1;         // a duplicate of the connection's socket
    std::atomic<bool> m_cut{false};
    bool m_broken = false; // an answer was left half read: the connection is of no more use
};
