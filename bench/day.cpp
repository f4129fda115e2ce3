// A day at the counter, in little: the real program (the counter probe) on a
// virtual X display with a window manager, driven through the X server as a
// cashier and a scanner drive it. Each sale has 20 to 40 lines, scans and
// picture keys; it is printed (to a raw receipt queue of a private CUPS
// scheduler) and cleared with TEMİZLE, whose question is answered Evet.
//
//   bench_day SALES
//
// After the sales named below it prints the counter's resident memory, open
// file descriptors and threads, and the CPU a scan cost in that sale (20
// scans typed 5 ms a key, every thread of the process, from schedstat):
//   sale N  rss KIB  fds N  threads N  scan_ms X
#include "privatecups.h"
#include "scheduled.h"
#include "residentmemory.h"
#include "sockets.h"
#include "xcounter.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>
#include <set>
#include <thread>

namespace {
qsizetype entries(const QString& dir) {
    return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size();
}

qsizetype lineCount(const QString& state) {
    const QString lines = stateValue(state, QStringLiteral("lines"));
    return lines == u"-" || lines.isEmpty() ? 0 : lines.count(u',') + 1;
}

class Day {
public:
    explicit Day(XCounter& counter)
        : m_counter(counter) {}

    // One sale: its lines, YAZDIR, TEMİZLE and Evet. The CPU per scan of its
    // first twenty lines, when measured, else 0; negative on a fault.
    double sale(int number, bool measure) {
        const int lines = 20 + (number * 7) % 21;
        double scanMs = 0;
        int line = 0;
        if (measure) {
            const double before = scheduled(pid_t(m_counter.pid())).cpuMs;
            for (; line < 20; ++line)
                scan(number, line, std::chrono::milliseconds(5));
            if (!waitForLines(20))
                return -1;
            scanMs = (scheduled(pid_t(m_counter.pid())).cpuMs - before) / 20;
        }
        for (; line < lines; ++line) {
            if (line % 4 == 3)
                m_counter.touch(m_counter.place(QStringLiteral("hizlitus%1a").arg((number + line) % 18 + 1)));
            else
                scan(number, line, std::chrono::milliseconds(0));
            // A touch on a key is taken as the window gets to it: one at a time.
            if (line % 4 == 3 && !waitForLines(line + 1))
                return -1;
        }
        if (!waitForLines(lines))
            return -1;
        ++m_printed;
        m_counter.touch(m_counter.place(QStringLiteral("nakit")));
        if (stateValue(m_counter.waitForState([&](const QString& s) {
                return stateValue(s, QStringLiteral("yazdir")).toInt() == m_printed;
            }),
                       QStringLiteral("yazdir"))
                .toInt() != m_printed)
            return -1;
        m_counter.touch(m_counter.place(QStringLiteral("satisiptal")));
        if (stateValue(m_counter.waitForState([](const QString& s) {
                return stateValue(s, QStringLiteral("box")) != u"-";
            }),
                       QStringLiteral("box")) == u"-")
            return -1;
        m_counter.refreshPlaces();
        m_counter.touch(m_counter.place(QStringLiteral("evet")));
        if (lineCount(m_counter.waitForState(
                [](const QString& s) { return stateValue(s, QStringLiteral("box")) == u"-" &&
                                              lineCount(s) == 0; })) != 0)
            return -1;
        return scanMs;
    }

private:
    void scan(int sale, int line, std::chrono::milliseconds gap) {
        const QString code = QString::number(8690000000000LL + sale * 100 + line);
        for (QChar c : code) {
            m_counter.digit(c);
            std::this_thread::sleep_for(gap);
        }
        m_counter.enter();
    }

    bool waitForLines(qsizetype count) {
        return lineCount(m_counter.waitForState(
                   [count](const QString& s) { return lineCount(s) >= count; })) >= count;
    }

    XCounter& m_counter;
    int m_printed = 0;
};

// Waits until the scheduler has no job left to finish, so that what the
// counter holds is what it keeps between sales.
void printingDone() {
    for (int i = 0; i < 200 && !run(QStringLiteral("lpstat"), {QStringLiteral("-o")}).trimmed().isEmpty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
}
} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const int sales = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 300;
    std::set<int> sampled{1, 2, 3, 28, 29, 30, sales - 2, sales - 1, sales};
    QTextStream out(stdout);

    // A raw receipt printer, the desktop's default, on a scheduler of our own.
    QTemporaryDir root;
    const QString server = QStringLiteral("127.0.0.1:%1").arg(freeLoopbackPort());
    if (!root.isValid() || !useOnlyScheduler(root.path(), server)) {
        std::fprintf(stderr, "bench_day: no folder for the scheduler\n");
        return 1;
    }
    PrivateCups cups(root.path(), server, root.path() + u"/cups.sock");
    if (!cups.start()) {
        std::fprintf(stderr, "bench_day: the scheduler did not start: %s\n",
                     qPrintable(cups.output()));
        return 1;
    }
    run(QStringLiteral("lpadmin"), {QStringLiteral("-p"), QStringLiteral("fis"), QStringLiteral("-E"),
                                    QStringLiteral("-v"), QStringLiteral("file:///dev/null")});
    run(QStringLiteral("lpadmin"), {QStringLiteral("-d"), QStringLiteral("fis")});

    XCounter counter(QStringLiteral(COUNTER_PROBE));
    if (!counter.ok) {
        std::fprintf(stderr, "bench_day: %s\n", qPrintable(counter.why));
        return 1;
    }
    Day day(counter);
    for (int sale = 1; sale <= sales; ++sale) {
        const bool measure = sampled.count(sale) > 0;
        const double scanMs = day.sale(sale, measure);
        if (scanMs < 0) {
            std::fprintf(stderr, "bench_day: sale %d did not go through: %s\n", sale,
                         qPrintable(counter.ask("state")));
            return 1;
        }
        if (!measure)
            continue;
        printingDone();
        const qint64 pid = counter.pid();
        out << "sale " << sale << "\trss " << residentKiB(QString::number(pid)) << "\tfds "
            << entries(QStringLiteral("/proc/%1/fd").arg(pid)) << "\tthreads "
            << entries(QStringLiteral("/proc/%1/task").arg(pid)) << "\tscan_ms "
            << QString::number(scanMs, 'f', 3) << Qt::endl;
    }
    const int jobs = int(QDir(root.path() + u"/spool").entryList({QStringLiteral("d*")}, QDir::Files).size());
    out << "receipts " << jobs << Qt::endl;
    return 0;
}
