#include "displayguard.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace {
using displayguard::pauseMs;
using displayguard::retryForMs;

// The moment (monotonic clock, ms) after which no further try is made; set by
// the first start and inherited by the tries it makes.
const char untilVariable[] = "TALVIREK_DISPLAY_TRY_UNTIL";
// The first start's standard error, kept open across the tries: libraries
// beneath Qt write to it directly, and the tries after the first are silent.
const char stderrVariable[] = "TALVIREK_DISPLAY_STDERR";

std::vector<std::string> commandLine;
QtMessageHandler previousHandler = nullptr;
// A server that hangs up before the client has written its greeting would
// end the program by SIGPIPE; while connecting that is a failed try instead.
struct sigaction pipeBefore {};
// Qt's first word on the way to giving up: its reason.
std::string qtReason;

long long nowMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

long long tryUntil() {
    const QByteArray value = qgetenv(untilVariable);
    bool ok = false;
    const long long until = value.toLongLong(&ok);
    return ok ? until : 0;
}

// Whether a display was named at all: without one there is nothing to wait for.
bool displayNamed() {
    if (!qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return true;
    for (const std::string& argument : commandLine)
        if (argument == "-display" || argument == "--display")
            return true;
    return false;
}

// The first start's standard error, if this is a later try.
int firstStderr() {
    bool ok = false;
    const int fd = qEnvironmentVariableIntValue(stderrVariable, &ok);
    return ok && fd > 2 && ::fcntl(fd, F_GETFD) >= 0 ? fd : -1;
}

// Starts this program afresh in this process, with the same command line.
void startAgain() {
    if (firstStderr() < 0) {
        const int saved = ::dup(STDERR_FILENO);
        const int quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved > 2 && quiet >= 0) {
            qputenv(stderrVariable, QByteArray::number(saved));
            ::dup2(quiet, STDERR_FILENO);
        }
    }
    std::vector<char*> argv;
    for (std::string& argument : commandLine)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    // This very program, never another by its name; without /proc no try is made.
    ::sigaction(SIGPIPE, &pipeBefore, nullptr);
    ::execv("/proc/self/exe", argv.data());
}

[[noreturn]] void giveUp(const QString& fatal) {
    std::string reason = qtReason;
    if (reason.empty())
        reason = fatal.section(u'\n', 0, 0).trimmed().toStdString();
    const std::string line = "talvirek: ekran bulunamadı; TALVIREK'i masaüstünden başlatın "
                             "(no display found; start TALVIREK from the desktop): " +
                             (reason.empty() ? std::string("?") : reason) + "\n";
    const int fd = firstStderr();
    const ssize_t written = ::write(fd >= 0 ? fd : STDERR_FILENO, line.data(), line.size());
    (void)written; // nowhere left to say it otherwise
    _exit(2);
}

void startupMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtFatalMsg) {
        // Qt gives up only when no platform could be started: no display now.
        const long long until = tryUntil();
        if (displayNamed() && until > 0 && nowMs() + pauseMs < until) {
            ::usleep(pauseMs * 1000);
            startAgain();
        }
        giveUp(message);
    }
    // The platform's complaints on the way to that end are Qt's detail; the
    // first is kept as the reason, should the start fail.
    const bool platform =
        QByteArrayView(context.category ? context.category : "").startsWith("qt.qpa");
    if (qtReason.empty() && (type == QtWarningMsg || type == QtCriticalMsg))
        qtReason = message.simplified().toStdString();
    if (!platform && previousHandler)
        previousHandler(type, context, message);
}
} // namespace

namespace displayguard {

DisplayGuard::DisplayGuard(int argc, char* argv[])
    : m_active(true) {
    commandLine.assign(argv, argv + argc);
    // A moment further away than one start's tries is no try's: start afresh.
    if (const long long until = tryUntil(); until == 0 || until > nowMs() + retryForMs)
        qputenv(untilVariable, QByteArray::number(nowMs() + retryForMs));
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &pipeBefore);
    previousHandler = qInstallMessageHandler(startupMessages);
    m_previous = previousHandler;
}

DisplayGuard::~DisplayGuard() {
    release();
}

void DisplayGuard::release() {
    if (!m_active)
        return;
    qInstallMessageHandler(m_previous);
    previousHandler = nullptr;
    ::sigaction(SIGPIPE, &pipeBefore, nullptr);
    // Programs this one starts later (the browser for the logo) start afresh.
    qunsetenv(untilVariable);
    if (const int fd = firstStderr(); fd >= 0) {
        ::dup2(fd, STDERR_FILENO);
        ::close(fd);
    }
    qunsetenv(stderrVariable);
    m_active = false;
}

} // namespace displayguard
