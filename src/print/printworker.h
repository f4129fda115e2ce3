#pragma once
// The printing thread: receipts printed one after another, in the order they
// were handed over, each on a connection of its own to the scheduler.

#include <QString>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

class CupsQueue;

// (Standard threads and locks throughout, which the thread sanitizer sees.)
class PrintWorker final {
public:
    PrintWorker();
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
    void abandon(); // with m_mutex held
    void run();
    void printOne(const QString& text);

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
