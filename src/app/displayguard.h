#pragma once
// The display at start. A display server that is there but busy (a kiosk or a
// desktop at log-in) may refuse or hang up a new connection; Qt then gives up
// at once. While QApplication is constructed this guard turns Qt's abort into
// another try, the whole program started again in the same process, for about
// two seconds; then, or when no display is named at all, it says in one line
// that there is no display, with Qt's own reason, and ends with exit code 2.

#include <QtMessageHandler>

namespace displayguard {

// How long after the first start the program keeps trying the display.
inline constexpr int retryForMs = 2000;
// The pause between two tries.
inline constexpr int pauseMs = 100;

class DisplayGuard {
public:
    // Keeps a copy of the command line before QApplication takes its options out.
    DisplayGuard(int argc, char* argv[]);
    ~DisplayGuard();
    DisplayGuard(const DisplayGuard&) = delete;
    DisplayGuard& operator=(const DisplayGuard&) = delete;
    // Called once QApplication stands: Qt's messages go their own way again.
    void release();

private:
    QtMessageHandler m_previous = nullptr;
    bool m_active = false;
};

} // namespace displayguard
