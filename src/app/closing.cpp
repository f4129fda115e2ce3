#include "closing.h"

#include "counter.h"
#include "print/systemprinter.h"

#include <QCoreApplication>
#include <QString>
#include <QtMessageHandler>

#include <chrono>
#include <cstdlib>
#include <utility>

namespace {
// After KAPAT the receipts pressed before it still go out, for at most this.
constexpr std::chrono::seconds receiptsAfterClosing{30};

SystemPrinter* s_printerAtExit = nullptr;
QtMessageHandler s_previousHandler = nullptr;

// Qt's last words before it ends the process for a display that went away
// (exit or _exit follows at once): the moment to let the receipts out.
void onMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (s_previousHandler)
        s_previousHandler(type, context, message);
    else
        qt_message_output(type, context, message);
    const bool displayGone = message.startsWith(u"The X11 connection broke") ||
                             message.startsWith(u"The Wayland connection");
    if (type == QtWarningMsg && displayGone && s_printerAtExit) {
        SystemPrinter* printer = std::exchange(s_printerAtExit, nullptr);
        printer->finish(receiptsAfterClosing);
        // Qt ends the process next, without taking the window system's
        // objects down; so does this, now that the receipts are out.
        std::_Exit(1);
    }
}
} // namespace

namespace closing {

void finishIfTheDisplayGoes(SystemPrinter& printer) {
    s_printerAtExit = &printer;
    s_previousHandler = qInstallMessageHandler(onMessage);
}

int endRun(Counter& counter, SystemPrinter& printer, int status) {
    s_printerAtExit = nullptr;
    // The window goes at once; the desktop hears of it before the receipts' wait.
    counter.closeWindow();
    QCoreApplication::processEvents();
    if (!printer.finish(receiptsAfterClosing))
        std::_Exit(status); // the printing system holds the last receipt: the process goes anyway
    return status;
}

} // namespace closing
