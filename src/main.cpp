/*
 * Starts the Satis window after the same early command-line answers, session-bus check and display
 * guard around QApplication.
 */
#include "screen/commandline.h"
#include "screen/satis.h"
#include "screen/sessionbus.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    if (const auto answered = commandline::answerWithoutWindow(argc, argv))
        return *answered;
    sessionbus::avoidIfHung();
    commandline::DisplayGuard guard;
    QApplication app(argc, argv);
    guard.release();
    Satis satis;
    satis.showOnItsScreen();
    return app.exec();
}
