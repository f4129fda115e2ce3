#include "closing.h"

#include "counter.h"
#include "print/systemprinter.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdlib>

namespace {
// After KAPAT the receipts pressed before it still go out, for at most this.
constexpr std::chrono::seconds receiptsAfterClosing{30};
} // namespace

namespace closing {

int endRun(Counter& counter, SystemPrinter& printer, int status) {
    // The window goes at once; the desktop hears of it before the receipts' wait.
    counter.closeWindow();
    QCoreApplication::processEvents();
    if (!printer.finish(receiptsAfterClosing))
        std::_Exit(status); // the printing system holds the last receipt: the process goes anyway
    return status;
}

} // namespace closing
