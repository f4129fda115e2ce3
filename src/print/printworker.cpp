/*
 * Prints receipts one at a time on a printing thread, with a second watcher thread that cuts the
 * receipt in hand once its deadline passes. enqueue stamps each receipt and queues it; run pops
 * them in order and printOne opens a fresh connection, publishes it as m_current and sets the
 * deadline. The deadline starts from the default bound and narrows once the queue's own bound is
 * known. finish lets the queue drain before abandoning it, while stop abandons at once. Every
 * shared field is guarded by m_mutex, and m_finished, set by run, is what ends the watcher.
 */
#include "printworker.h"

#include "cupsconnection.h"
#include "jobcancel.h"
#include "receiptjob.h"

#include <utility>

// m_thread is declared last, so run starts only after every other member exists; the watcher
// starts first and waits without a deadline.
PrintWorker::PrintWorker(std::function<void(ReceiptOutcome)> outcome)
    : m_outcome(std::move(outcome))
    , m_watcher([this] { watch(); })
    , m_thread([this] { run(); }) {}

PrintWorker::~PrintWorker() {
    // Joins only joinable threads, so after a finish that returned true, which already joined
    // both, this does nothing more.
    stop();
}

void PrintWorker::enqueue(const QString& text) {
    std::lock_guard lock(m_mutex);
    if (m_stopping || m_closing)
        return;
    // The press time is stamped here, so a receipt's bound also counts the time it waited behind
    // others.
    m_jobs.push_back({text, Clock::now()});
    m_wake.notify_one();
}

bool PrintWorker::finish(std::chrono::milliseconds bound) {
    // An abandoned job is cancelled on a connection of its own, within its bound.
    constexpr auto cancelling = jobcancel::bound + std::chrono::seconds(1);
    std::unique_lock lock(m_mutex);
    m_closing = true;
    m_wake.notify_one();
    if (!m_done.wait_for(lock, bound, [this] { return m_finished; })) {
        // Clears the waiting receipts and cuts the one in hand, so run reaches its exit.
        abandon();
        if (!m_done.wait_for(lock, cancelling, [this] { return m_finished; }))
            return false;
    }
    // Unlocked before joining: the watcher must take m_mutex again to see m_finished and leave.
    lock.unlock();
    m_thread.join();
    m_watcher.join();
    return true;
}

void PrintWorker::stop() {
    {
        std::lock_guard lock(m_mutex);
        abandon();
    }
    if (m_thread.joinable())
        m_thread.join();
    if (m_watcher.joinable())
        m_watcher.join();
}

// abandon sets m_stopping, which makes run exit at its next wait and printOne refuse to start a
// new receipt.
void PrintWorker::abandon() {
    m_stopping = true;
    m_jobs.clear();
    if (m_current)
        m_current->cut();
    m_wake.notify_one();
}

void PrintWorker::run() {
    for (;;) {
        Receipt receipt;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return !m_jobs.empty() || m_stopping || m_closing; });
            // When only closing, the loop keeps popping until m_jobs is empty, so every receipt
            // handed over still gets printed.
            if (m_stopping || m_jobs.empty()) {
                m_finished = true;
                m_done.notify_all();
                m_watchWake.notify_all();
                return;
            }
            receipt = m_jobs.front();
            m_jobs.pop_front();
        }
        // Runs without the mutex, so enqueue and finish never wait on the printer.
        const ReceiptOutcome outcome = printOne(receipt);
        bool abandoned = false;
        {
            std::lock_guard lock(m_mutex);
            abandoned = m_stopping;
        }
        // A receipt abandoned at closing is no news for anyone.
        if (!abandoned && m_outcome)
            m_outcome(outcome);
    }
}

void PrintWorker::setDeadline(std::optional<Clock::time_point> deadline) {
    m_deadline = deadline;
    m_watchWake.notify_all();
}

void PrintWorker::watch() {
    std::unique_lock lock(m_mutex);
    while (!m_finished) {
        // Once the deadline passes, the watcher cuts once and then resets it; otherwise it would
        // spin, cutting again on each pass.
        if (m_deadline && Clock::now() >= *m_deadline) {
            if (m_current)
                m_current->cut();
            m_deadline.reset();
        } else if (m_deadline) {
            m_watchWake.wait_until(lock, *m_deadline);
        } else {
            m_watchWake.wait(lock);
        }
    }
}

ReceiptOutcome PrintWorker::printOne(const Receipt& receipt) {
    // m_current points at this stack object only between two locked steps, so watch and abandon
    // never cut a connection that is gone.
    CupsConnection cups;
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping)
            return ReceiptOutcome::NotPrinted;
        m_current = &cups;
        // The whole receipt, from YAZDIR: a scheduler that trickles its
        // answers ends it as surely as one that says nothing.
        setDeadline(receipt.pressed + receiptjob::defaultBound);
    }
    const ReceiptOutcome outcome =
        receiptjob::print(cups, receipt.text, [&](std::chrono::seconds bound) {
            // The queue's own bound, as soon as it is known.
            std::lock_guard lock(m_mutex);
            // Runs on the printing thread while the mutex is free. For example, a queue bound of
            // 20 s gives pressed+20 s; if that is already past, the watcher cuts at once.
            setDeadline(receipt.pressed + bound);
        });
    std::lock_guard lock(m_mutex);
    m_current = nullptr;
    // With no deadline, the watcher falls back to an untimed wait until the next receipt.
    setDeadline(std::nullopt);
    return outcome;
}
