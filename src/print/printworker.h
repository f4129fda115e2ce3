#pragma once
// The printing thread: receipts printed one after another, in the order they
// were handed over, each on a connection of its own to the scheduler, each
// cut once its time from YAZDIR is up. What a receipt is and where it goes
// is the receipt job's.

#include "sale/receiptprinter.h"

#include <QString>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

class CupsConnection;

// (Standard threads and locks throughout, which the thread sanitizer sees.)
class PrintWorker final {
public:
    using Clock = std::chrono::steady_clock;

    // `outcome` hears, on the printing thread, what became of each receipt.
    explicit PrintWorker(std::function<void(ReceiptOutcome)> outcome = {});
    ~PrintWorker();
    PrintWorker(const PrintWorker&) = delete;
    PrintWorker& operator=(const PrintWorker&) = delete;

    // Hands a receipt over; nothing once closing or stopping.
    void enqueue(const QString& text);
    // No more receipts; waits for those handed over for at most the bound,
    // then abandons the rest. False when the thread is still held after that.
    bool finish(std::chrono::milliseconds bound);
    // Abandons everything at once and waits for the thread.
    void stop();

private:
    struct Receipt {
        QString text;
        Clock::time_point pressed;
    };

    void abandon(); // with m_mutex held
    void run();
    void watch();
    ReceiptOutcome printOne(const Receipt& receipt);
    // With m_mutex held: the receipt in hand is cut at this moment.
    void setDeadline(std::optional<Clock::time_point> deadline);

    std::function<void(ReceiptOutcome)> m_outcome;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::condition_variable m_watchWake;
    std::deque<Receipt> m_jobs;
    CupsConnection* m_current = nullptr;
    std::optional<Clock::time_point> m_deadline;
    bool m_stopping = false;
    bool m_closing = false;  // no more receipts; the thread ends once those handed over are out
    bool m_finished = false; // the thread has left its loop
    std::thread m_watcher;   // cuts the receipt in hand at its deadline
    std::thread m_thread;    // last: it starts once everything it uses exists
};
