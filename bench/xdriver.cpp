// Measures the counter as a cashier meets it, from outside the program,
// through a real X server (run it on Xvfb):
//
//   bench_xdriver startup RUNS FLOOR TEXTFLOOR TIGHTFLOOR PROGRAM [ARGS...]
//     Starts the floor, the two text floors and the program in turn, RUNS
//     times each, and times each from its start to its settled first frame:
//     the last change of the screen (seen through the X damage extension)
//     before 400 ms without any. Prints per program: median, lowest and
//     highest in ms, and the median's ratios to the floor's, to the text
//     floor's and to the tight text floor's.
//
//   bench_xdriver scan SCANS GAP_MS TITLE PROGRAM [ARGS...]
//     Starts the program, waits for its window named TITLE, gives it the
//     keyboard and types SCANS codes of 13 digits and Return through XTEST,
//     GAP_MS apart (0: as fast as the server takes them). Prints the CPU the
//     program and the X server (XSERVER_PID) used, per scan, in ms.
//
//   bench_xdriver enter SCANS TITLE PROGRAM [ARGS...]
//     Types SCANS codes 5 ms a key; times each from its Enter to the settled
//     screen (the last change before 200 ms without any). Prints the median
//     and the 90th percentile in ms.
//
//   bench_xdriver idle SECONDS PROGRAM [ARGS...]
//     Starts the program, lets it settle, and prints how many times a second
//     its threads woke up while nothing happened.

#include "scheduled.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <signal.h>
#include <string>
#include <sys/select.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

pid_t launch(char** argv) {
    const pid_t pid = fork();
    if (pid == 0) {
        execv(argv[0], argv);
        _exit(127);
    }
    return pid;
}

void stop(pid_t pid) {
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
}

double cpuMs(pid_t pid) {
    return scheduled(pid).cpuMs;
}

// Waits until the screen has not changed for quietMs; the time of its last change.
double settle(Display* dpy, int damageEvent, Clock::time_point start, double quietMs,
              double limitMs, bool* changed) {
    double last = -1;
    const int fd = ConnectionNumber(dpy);
    while (msSince(start) < limitMs) {
        while (XPending(dpy)) {
            XEvent ev;
            XNextEvent(dpy, &ev);
            if (ev.type == damageEvent + XDamageNotify) {
                last = msSince(start);
                XDamageSubtract(dpy, reinterpret_cast<XDamageNotifyEvent*>(&ev)->damage, None,
                                None);
            }
        }
        const double since = last < 0 ? msSince(start) : msSince(start) - last;
        if (last >= 0 && since >= quietMs)
            break;
        fd_set set;
        FD_ZERO(&set);
        FD_SET(fd, &set);
        timeval tv{0, 5000};
        select(fd + 1, &set, nullptr, nullptr, &tv);
    }
    *changed = last >= 0;
    return last;
}

struct Spread {
    double median, low, high;
};

Spread spread(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v.front(), v.back()};
}

Window findWindow(Display* dpy, Window w, const char* title) {
    char* name = nullptr;
    if (XFetchName(dpy, w, &name) && name) {
        const bool match = std::strcmp(name, title) == 0;
        XFree(name);
        if (match)
            return w;
    }
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (XQueryTree(dpy, w, &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count && !found; ++i)
            found = findWindow(dpy, children[i], title);
        if (children)
            XFree(children);
    }
    return found;
}

int startup(Display* dpy, int runs, char* floor, char* textFloor, char* tightFloor,
            char** program) {
    int damageEvent = 0, damageError = 0;
    if (!XDamageQueryExtension(dpy, &damageEvent, &damageError)) {
        std::fprintf(stderr, "no DAMAGE extension\n");
        return 1;
    }
    XDamageCreate(dpy, DefaultRootWindow(dpy), XDamageReportNonEmpty);
    char stay[] = "--stay";
    char* floorArgv[] = {floor, stay, nullptr};
    char* textArgv[] = {textFloor, stay, nullptr};
    char* tightArgv[] = {tightFloor, stay, nullptr};
    constexpr int count = 4;
    char** argvs[count] = {floorArgv, textArgv, tightArgv, program};
    std::vector<double> times[count];
    for (int run = 0; run < runs; ++run) {
        for (int which = 0; which < count; ++which) {
            bool changed = false;
            settle(dpy, damageEvent, Clock::now(), 300, 3000, &changed); // the screen at rest
            const Clock::time_point start = Clock::now();
            const pid_t pid = launch(argvs[which]);
            const double t = settle(dpy, damageEvent, start, 400, 15000, &changed);
            stop(pid);
            if (changed)
                times[which].push_back(t);
        }
    }
    for (const auto& t : times)
        if (t.empty())
            return 1;
    const Spread f = spread(times[0]);
    const Spread text = spread(times[1]);
    const Spread tight = spread(times[2]);
    // Name, median, lowest, highest, ratio to the floor, to the text floor,
    // to the tight text floor, starts.
    for (int which = 0; which < count; ++which) {
        const Spread s = spread(times[which]);
        std::printf("%s\t%.1f\t%.1f\t%.1f\t%.2f\t%.2f\t%.2f\t%zu\n", argvs[which][0], s.median,
                    s.low, s.high, s.median / f.median, s.median / text.median,
                    s.median / tight.median, times[which].size());
    }
    return 0;
}

// Starts the program and waits for its window named title, settled and with
// the keyboard; the window, or 0 (the program stopped again) if none came.
Window openWindow(Display* dpy, const char* title, char** program, pid_t* pid) {
    *pid = launch(program);
    Window window = 0;
    const Clock::time_point start = Clock::now();
    while (!window && msSince(start) < 20000) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        window = findWindow(dpy, DefaultRootWindow(dpy), title);
    }
    if (!window) {
        stop(*pid);
        std::fprintf(stderr, "no window named %s\n", title);
        return 0;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1500)); // settled
    XSetInputFocus(dpy, window, RevertToParent, CurrentTime);
    XSync(dpy, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return window;
}

KeyCode digitKey(Display* dpy, char c) {
    return XKeysymToKeycode(dpy, KeySym(XK_0 + (c - '0')));
}

int scan(Display* dpy, int scans, int gapMs, const char* title, char** program) {
    pid_t pid = 0;
    if (!openWindow(dpy, title, program, &pid))
        return 1;
    const char* serverPid = std::getenv("XSERVER_PID");
    const pid_t server = serverPid ? pid_t(std::atoi(serverPid)) : 0;
    const KeyCode enter = XKeysymToKeycode(dpy, XK_Return);
    const double programBefore = cpuMs(pid), serverBefore = server ? cpuMs(server) : 0;
    const char* code = "8690504123456";
    auto stroke = [&](KeyCode k) {
        XTestFakeKeyEvent(dpy, k, True, 0);
        XTestFakeKeyEvent(dpy, k, False, 0);
        XFlush(dpy);
        if (gapMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(gapMs));
    };
    for (int i = 0; i < scans; ++i) {
        for (const char* c = code; *c; ++c)
            stroke(digitKey(dpy, *c));
        stroke(enter);
        if (gapMs == 0)
            XSync(dpy, False);
    }
    XSync(dpy, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(1000)); // the last frames drawn
    const double programMs = cpuMs(pid) - programBefore;
    const double serverMs = server ? cpuMs(server) - serverBefore : 0;
    stop(pid);
    std::printf("%s\t%d\t%.3f\t%.3f\n", program[0], gapMs, programMs / scans, serverMs / scans);
    return 0;
}
// Scans typed 5 ms apart; for each, the time from its Enter to the last change
// of the screen before 200 ms without any.
int enterToSettled(Display* dpy, int scans, const char* title, char** program) {
    int damageEvent = 0, damageError = 0;
    if (!XDamageQueryExtension(dpy, &damageEvent, &damageError)) {
        std::fprintf(stderr, "no DAMAGE extension\n");
        return 1;
    }
    pid_t pid = 0;
    if (!openWindow(dpy, title, program, &pid))
        return 1;
    XDamageCreate(dpy, DefaultRootWindow(dpy), XDamageReportNonEmpty);
    auto stroke = [&](KeyCode k) {
        XTestFakeKeyEvent(dpy, k, True, 0);
        XTestFakeKeyEvent(dpy, k, False, 0);
        XFlush(dpy);
    };
    std::vector<double> times;
    bool changed = false;
    for (int i = 0; i < scans; ++i) {
        for (const char* c = "8690504123456"; *c; ++c) {
            stroke(digitKey(dpy, *c));
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        settle(dpy, damageEvent, Clock::now(), 200, 3000, &changed); // the digits drawn
        const Clock::time_point enter = Clock::now();
        stroke(XKeysymToKeycode(dpy, XK_Return));
        const double settled = settle(dpy, damageEvent, enter, 200, 3000, &changed);
        if (changed)
            times.push_back(settled);
    }
    stop(pid);
    if (times.empty())
        return 1;
    std::sort(times.begin(), times.end());
    const double p90 = times[std::min(times.size() - 1, times.size() * 9 / 10)];
    std::printf("%s\t%.2f\t%.2f\t%zu\n", program[0], times[times.size() / 2], p90, times.size());
    return 0;
}


// Starts the program, leaves it 3 s to settle, and counts how many times a
// second its threads wake up while nothing happens.
int idle(int seconds, char** program) {
    const pid_t pid = launch(program);
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const long long before = scheduled(pid).times;
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const long long woke = scheduled(pid).times - before;
    stop(pid);
    std::printf("%s\t%.2f\n", program[0], double(woke) / seconds);
    return 0;
}
} // namespace

int main(int argc, char* argv[]) {
    // An X server whose last client has just left resets itself, and hangs up
    // the connections that come meanwhile: tried again, as the counter does.
    Display* dpy = XOpenDisplay(nullptr);
    for (int tries = 0; !dpy && tries < 40; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        dpy = XOpenDisplay(nullptr);
    }
    if (!dpy) {
        std::fprintf(stderr, "no X display\n");
        return 1;
    }
    if (argc >= 7 && std::strcmp(argv[1], "startup") == 0)
        return startup(dpy, std::atoi(argv[2]), argv[3], argv[4], argv[5], argv + 6);
    if (argc >= 6 && std::strcmp(argv[1], "scan") == 0)
        return scan(dpy, std::atoi(argv[2]), std::atoi(argv[3]), argv[4], argv + 5);
    if (argc >= 5 && std::strcmp(argv[1], "enter") == 0)
        return enterToSettled(dpy, std::atoi(argv[2]), argv[3], argv + 4);
    if (argc >= 4 && std::strcmp(argv[1], "idle") == 0)
        return idle(std::atoi(argv[2]), argv + 3);
    std::fprintf(stderr, "usage: bench_xdriver startup RUNS FLOOR TEXTFLOOR TIGHTFLOOR PROGRAM [ARGS...]\n"
                         "       bench_xdriver scan SCANS GAP_MS TITLE PROGRAM [ARGS...]\n"
                         "       bench_xdriver enter SCANS TITLE PROGRAM [ARGS...]\n"
                         "       bench_xdriver idle SECONDS PROGRAM [ARGS...]\n");
    return 2;
}
