#pragma once
// The program's start from a terminal: --help and --version are answered
// there without a window, and a machine with no display gets one plain line
// instead of Qt's abort. Qt's own options (-platform, -display, ...) are left
// to QApplication.

#include <QStringList>
#include <QtMessageHandler>

#include <optional>

namespace commandline {

// The exit code when the command line asked only for text (--help,
// --version); nothing when the window should open.
std::optional<int> answerWithoutWindow(int argc, char* argv[]);

// Called once QApplication has taken its own options out of the arguments:
// any option left is neither ours nor Qt's. It is named in one line on
// standard error, and the exit code is 2; nothing when every option was known.
std::optional<int> refuseUnknownOptions(const QStringList& arguments);

// Held while QApplication is constructed: if Qt finds no display it says so
// in one line and ends the program with exit code 2, instead of aborting.
class DisplayGuard {
public:
    DisplayGuard();
    ~DisplayGuard();
    DisplayGuard(const DisplayGuard&) = delete;
    DisplayGuard& operator=(const DisplayGuard&) = delete;
    void release();

private:
    QtMessageHandler m_previous = nullptr;
    bool m_active = false;
};

} // namespace commandline
