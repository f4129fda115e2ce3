// Starts each program given on the command line many times, one after the
// other, and prints the median whole-process wall time and the median peak
// resident memory of each, with the ratios of the later ones to the first.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <QTextStream>

#include <algorithm>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {
// One start of a program: wall milliseconds from just before the fork until the child is reaped,
// and its peak resident set from the kernel's rusage; ms of -1 marks a start that failed.
struct Run {
    double ms;
    long peakKiB;
};

Run runOnce(const QString& program) {
    const QByteArray path = program.toLocal8Bit();
    QElapsedTimer timer;
    timer.start();
    // The child gets only the program's path as its argv, with no further arguments; if execv
    // fails it exits 127, which the parent counts as a failure.
    const pid_t child = fork();
    if (child == 0) {
        char* const argv[] = {const_cast<char*>(path.constData()), nullptr};
        execv(path.constData(), argv);
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {-1, 0};
    return {ms, usage.ru_maxrss};
}

// Takes its vector by value and returns the upper middle, so four runs sorted {10, 12, 14, 30}
// give 14; the caller never passes an empty one, since runs is at least 1.
template <typename T> T median(std::vector<T> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}
} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    int runs = 15;
    // --runs is read only in first place; a value that is not a number gives 0, raised to 1.
    if (args.size() >= 2 && args.first() == u"--runs") {
        runs = std::max(1, args.at(1).toInt());
        args = args.mid(2);
    }
    QTextStream out(stdout);
    if (args.isEmpty()) {
        out << "usage: bench_runner [--runs N] FLOOR PROGRAM...\n";
        return 2;
    }
    double floorMs = 0;
    long floorKiB = 0;
    for (const QString& program : std::as_const(args)) {
        std::vector<double> times;
        std::vector<long> peaks;
        runOnce(program); // warm the file cache
        for (int i = 0; i < runs; ++i) {
            const Run r = runOnce(program);
            if (r.ms < 0) {
                out << program << ": failed\n";
                return 1;
            }
            times.push_back(r.ms);
            peaks.push_back(r.peakKiB);
        }
        const double ms = median(times);
        const long kib = median(peaks);
        // The first program's medians become the floor, so its own ratios print as x1.00.
        if (floorMs == 0) {
            floorMs = ms;
            floorKiB = kib;
        }
        out << QStringLiteral("%1\tstart %2 ms (x%3)\tpeak %4 KiB (x%5)\truns %6\n")
                   .arg(program.section(u'/', -1))
                   .arg(ms, 0, 'f', 1)
                   .arg(ms / floorMs, 0, 'f', 2)
                   .arg(kib)
                   .arg(double(kib) / double(floorKiB), 0, 'f', 2)
                   .arg(runs);
    }
    return 0;
}
