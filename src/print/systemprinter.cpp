#include "cupsqueue.h"
#include "receiptlayout.h"
#include "receiptprinter.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include <cups/cups.h>

namespace {
const QString jobTitle = QStringLiteral("TALVIREK fiş");

int optionNumber(const QueueInfo& queue, const QString& key, int fallback, int low, int high) {
    bool ok = false;
    const int value = queue.option(key).toInt(&ok);
    return ok && value >= low && value <= high ? value : fallback;
}

EscPosSettings escposSettings(const QueueInfo& queue) {
    EscPosSettings s;
    s.columns = optionNumber(queue, QStringLiteral("talvirek-columns"), s.columns, 8, 255);
    s.codePage = optionNumber(queue, QStringLiteral("talvirek-codepage"), s.codePage, 0, 255);
    const QString cut = queue.option(QStringLiteral("talvirek-cut"));
    if (cut == u"no" || cut == u"false" || cut == u"0")
        s.cut = false;
    const QString drawer = queue.option(QStringLiteral("talvirek-drawer"));
    s.drawer = drawer == u"yes" || drawer == u"true" || drawer == u"1";
    return s;
}
} // namespace

// One thread that prints the receipts in the order they were handed over.
// (Standard threads and locks throughout, which the thread sanitizer sees.)
class PrintWorker final {
public:
    PrintWorker()
        : m_thread([this] { run(); }) {}
    ~PrintWorker() { stop(); }
    PrintWorker(const PrintWorker&) = delete;
    PrintWorker& operator=(const PrintWorker&) = delete;

    void enqueue(const QString& text) {
        std::lock_guard lock(m_mutex);
        if (m_stopping || m_closing)
            return;
        m_jobs.push_back(text);
        m_wake.notify_one();
    }

    bool finish(std::chrono::milliseconds bound) {
        // An abandoned job is cancelled on a connection of its own, given up
        // after two seconds of connecting and two of silence.
        constexpr std::chrono::seconds cancelling{5};
        std::unique_lock lock(m_mutex);
        m_closing = true;
        m_wake.notify_one();
        if (!m_done.wait_for(lock, bound, [this] { return m_finished; })) {
            abandon();
            if (!m_done.wait_for(lock, cancelling, [this] { return m_finished; }))
                return false;
        }
        lock.unlock();
        m_thread.join();
        return true;
    }

    void stop() {
        {
            std::lock_guard lock(m_mutex);
            abandon();
        }
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    // With m_mutex held.
    void abandon() {
        m_stopping = true;
        m_jobs.clear();
        if (m_current)
            m_current->cut();
        m_wake.notify_one();
    }

    void run() {
        for (;;) {
            QString text;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] { return !m_jobs.empty() || m_stopping || m_closing; });
                if (m_stopping || m_jobs.empty()) {
                    m_finished = true;
                    m_done.notify_all();
                    return;
                }
                text = m_jobs.front();
                m_jobs.pop_front();
            }
            printOne(text);
        }
    }

    void printOne(const QString& text) {
        CupsQueue cups;
        {
            std::lock_guard lock(m_mutex);
            if (m_stopping)
                return;
            m_current = &cups;
        }
        // Whatever fails, the receipt is dropped silently: the sale is still on screen.
        if (cups.connect()) {
            if (const auto queue = cups.defaultQueue()) {
                if (queue->raw)
                    cups.send(*queue, escposReceipt(text, escposSettings(*queue)), CUPS_FORMAT_RAW,
                              jobTitle);
                else
                    cups.send(*queue, receiptPdf(text, queue->paper), CUPS_FORMAT_PDF, jobTitle);
            }
        }
        std::lock_guard lock(m_mutex);
        m_current = nullptr;
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::deque<QString> m_jobs;
    CupsQueue* m_current = nullptr;
    bool m_stopping = false;
    bool m_closing = false;  // no more receipts; the thread ends once those handed over are out
    bool m_finished = false; // the thread has left its loop
    std::thread m_thread;    // last: it starts once everything it uses exists
};

SystemPrinter::SystemPrinter()
    : m_worker(std::make_unique<PrintWorker>()) {}

SystemPrinter::~SystemPrinter() = default;

bool SystemPrinter::finish(std::chrono::milliseconds bound) {
    return m_worker->finish(bound);
}

bool SystemPrinter::print(const QString& text) {
    m_worker->enqueue(text);
    return true;
}
