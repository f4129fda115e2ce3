#pragma once
// The program's start from a terminal: --help and --version are answered
// there without a window, and unknown options are refused in one line. Qt's
// own options (-platform, -display, ...) are left to QApplication; a display
// that cannot be reached is displayguard.h's.

#include <QStringList>

#include <optional>

namespace commandline {

// The exit code when the command line asked only for text (--help,
// --version); nothing when the window should open.
std::optional<int> answerWithoutWindow(int argc, char* argv[]);

// Called once QApplication has taken its own options out of the arguments:
// any option left is neither ours nor Qt's. It is named in one line on
// standard error, and the exit code is 2; nothing when every option was known.
std::optional<int> refuseUnknownOptions(const QStringList& arguments);

// Takes --kiosk out of the arguments: whether it was there. On a kiosk
// nothing the cashier touches starts another program (the logo opens no page).
bool takeKiosk(QStringList& arguments);

} // namespace commandline
