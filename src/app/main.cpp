/*
 * Starts the counter. Command-line answers that need no window come first, then the session-bus
 * check and the display guard around QApplication. Then come the printer, the counter's window and
 * the event loop, whose status endRun turns into the exit code.
 */
#include "app/closing.h"
#include "app/commandline.h"
#include "app/counter.h"
#include "app/displayguard.h"
#include "app/quitsignals.h"
#include "app/sessionbus.h"
#include "print/systemprinter.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    if (const auto answered = commandline::answerWithoutWindow(argc, argv))
        return *answered;
    sessionbus::avoidIfHung();
    displayguard::DisplayGuard guard(argc, argv);
    QApplication app(argc, argv);
    guard.release();
    // Read from Qt after construction, so the options QApplication takes out are already gone.
    QStringList arguments = QCoreApplication::arguments();
    const bool kiosk = commandline::takeKiosk(arguments);
    if (const auto refused = commandline::refuseUnknownOptions(arguments))
        return *refused;
    SystemPrinter printer;
    Counter counter(&printer, kiosk ? Counter::Place::Kiosk : Counter::Place::Desktop);
    quitsignals::install();
    closing::finishIfTheDisplayGoes(printer);
    counter.window().showOnItsScreen();
    const int status = app.exec();
    return closing::endRun(counter, printer, status);
}
