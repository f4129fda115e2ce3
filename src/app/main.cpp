#include "app/commandline.h"
#include "app/counter.h"
#include "app/displayguard.h"
#include "app/quitsignals.h"
#include "app/sessionbus.h"
#include "print/receiptprinter.h"

#include <QApplication>

#include <chrono>
#include <cstdlib>
#include <memory>

namespace {
// After KAPAT the receipts pressed before it still go out, for at most this.
constexpr std::chrono::seconds receiptsAfterClosing{30};
} // namespace

int main(int argc, char* argv[]) {
    if (const auto answered = commandline::answerWithoutWindow(argc, argv))
        return *answered;
    sessionbus::avoidIfHung();
    displayguard::DisplayGuard guard(argc, argv);
    QApplication app(argc, argv);
    guard.release();
    if (const auto refused = commandline::refuseUnknownOptions(QCoreApplication::arguments()))
        return *refused;
    SystemPrinter printer;
    Counter counter(&printer);
    quitsignals::install();
    counter.window().showOnItsScreen();
    const int status = app.exec();
    // The window goes at once; the desktop hears of it before the receipts' wait.
    counter.closeWindow();
    QCoreApplication::processEvents();
    if (!printer.finish(receiptsAfterClosing))
        std::_Exit(status); // the printing system holds the last receipt: the process goes anyway
    return status;
}
