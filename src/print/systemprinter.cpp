#include "cupsqueue.h"
#include "receiptlayout.h"
#include "receiptprinter.h"

#include <QDeadlineTimer>
#include <QMutex>
#include <QQueue>
#include <QThread>
#include <QWaitCondition>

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
class PrintWorker final : public QThread {
public:
    PrintWorker() { setObjectName(QStringLiteral("printing")); }
    ~PrintWorker() override { stop(); }

    void enqueue(const QString& text) {
        QMutexLocker lock(&m_mutex);
        if (m_stopping || m_closing)
            return;
        m_jobs.enqueue(text);
        m_wake.wakeOne();
    }

    void finish(std::chrono::milliseconds bound) {
        {
            QMutexLocker lock(&m_mutex);
            m_closing = true;
            m_wake.wakeOne();
        }
        if (!wait(QDeadlineTimer(bound)))
            stop();
    }

    void stop() {
        {
            QMutexLocker lock(&m_mutex);
            m_stopping = true;
            m_jobs.clear();
            if (m_current)
                m_current->cut();
            m_wake.wakeOne();
        }
        wait();
    }

protected:
    void run() override {
        for (;;) {
            QString text;
            {
                QMutexLocker lock(&m_mutex);
                while (m_jobs.isEmpty() && !m_stopping && !m_closing)
                    m_wake.wait(&m_mutex);
                if (m_stopping || m_jobs.isEmpty())
                    return;
                text = m_jobs.dequeue();
            }
            printOne(text);
        }
    }

private:
    void printOne(const QString& text) {
        CupsQueue cups;
        {
            QMutexLocker lock(&m_mutex);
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
        QMutexLocker lock(&m_mutex);
        m_current = nullptr;
    }

    QMutex m_mutex;
    QWaitCondition m_wake;
    QQueue<QString> m_jobs;
    CupsQueue* m_current = nullptr;
    bool m_stopping = false;
    bool m_closing = false; // no more receipts; the thread ends once those handed over are out
};

SystemPrinter::SystemPrinter()
    : m_worker(std::make_unique<PrintWorker>()) {
    m_worker->start();
}

SystemPrinter::~SystemPrinter() = default;

void SystemPrinter::finish(std::chrono::milliseconds bound) {
    m_worker->finish(bound);
}

bool SystemPrinter::print(const QString& text) {
    m_worker->enqueue(text);
    return true;
}
