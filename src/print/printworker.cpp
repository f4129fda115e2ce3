#include "printworker.h"

#include "cupsqueue.h"
#include "escpos.h"
#include "receiptlayout.h"

#include <cups/cups.h>

namespace {
// Plain ASCII: drivers hand the job's name on to the printer's own panel
// (PJL and the like), where other letters come out mangled.
const QString jobTitle = QStringLiteral("TALVIREK fis");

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

PrintWorker::PrintWorker()
    : m_thread([this] { run(); }) {}

PrintWorker::~PrintWorker() {
    stop();
}

void PrintWorker::enqueue(const QString& text) {
    std::lock_guard lock(m_mutex);
    if (m_stopping || m_closing)
        return;
    m_jobs.push_back(text);
    m_wake.notify_one();
}

bool PrintWorker::finish(std::chrono::milliseconds bound) {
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

void PrintWorker::stop() {
    {
        std::lock_guard lock(m_mutex);
        abandon();
    }
    if (m_thread.joinable())
        m_thread.join();
}

void PrintWorker::abandon() {
    m_stopping = true;
    m_jobs.clear();
    if (m_current)
        m_current->cut();
    m_wake.notify_one();
}

void PrintWorker::run() {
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

void PrintWorker::printOne(const QString& text) {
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
