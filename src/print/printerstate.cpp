#include "printerstate.h"

#include "cupsconnection.h"
#include "cupslibrary.h"

#include <QByteArrayView>

#include <algorithm>
#include <cstring>

namespace {
const CupsLibrary& cups() {
    return *CupsLibrary::get();
}

// CUPS's own backends say they cannot reach the printer in these words (the
// job asks for English, so that they are these) and no keyword with them.
constexpr const char* unreachableMessages[] = {
    "The printer may not exist or is unavailable at this time.",
    "The printer is unreachable at this time.",
    "The printer is in use.",
    "The printer is not responding.",
};

// Printer state reasons, with their severity suffix taken off, that hold a job.
struct Reason {
    const char* keyword;
    PrinterState state;
};
constexpr Reason holdingReasons[] = {
    {"connecting-to-device", PrinterState::Connecting},
    {"offline", PrinterState::Holding},
    {"media-empty", PrinterState::Holding},
    {"media-needed", PrinterState::Holding},
    {"media-jam", PrinterState::Holding},
    {"door-open", PrinterState::Holding},
    {"cover-open", PrinterState::Holding},
    {"paused", PrinterState::Stopped},
    {"shutdown", PrinterState::Stopped},
};

QByteArrayView withoutSeverity(QByteArrayView reason) {
    for (const char* suffix : {"-error", "-warning", "-report"})
        if (reason.endsWith(suffix))
            return reason.chopped(qsizetype(std::strlen(suffix)));
    return reason;
}

} // namespace

// The state of the printer as the scheduler reports it now, or nothing
// when it does not answer.
std::optional<PrinterState> printerState(CupsConnection& connection, const QByteArray& queue) {
    ipp_t* answer =
        connection.ask(CupsConnection::newRequest(
                           IPP_OP_GET_PRINTER_ATTRIBUTES, "printer-uri",
                           CupsConnection::printerUri(queue).constData(),
                           {"printer-state", "printer-state-reasons", "printer-state-message"}),
                       "/");
    if (!CupsConnection::succeeded(answer)) {
        cups().ippDelete(answer);
        return std::nullopt;
    }
    PrinterState state = PrinterState::Working;
    auto worse = [&state](PrinterState s) { state = std::max(state, s); };
    const int printerState =
        cups().ippGetInteger(cups().ippFindAttribute(answer, "printer-state", IPP_TAG_ENUM), 0);
    if (printerState == IPP_PSTATE_STOPPED)
        worse(PrinterState::Stopped);
    ipp_attribute_t* reasons =
        cups().ippFindAttribute(answer, "printer-state-reasons", IPP_TAG_KEYWORD);
    for (int i = 0; i < cups().ippGetCount(reasons); ++i) {
        const char* text = cups().ippGetString(reasons, i, nullptr);
        const QByteArrayView reason = withoutSeverity(text ? text : "");
        for (const Reason& r : holdingReasons)
            if (reason == r.keyword)
                worse(r.state);
    }
    // The message stays after its job; it speaks of now only while a backend runs.
    const char* message =
        printerState == IPP_PSTATE_PROCESSING
            ? cups().ippGetString(
                  cups().ippFindAttribute(answer, "printer-state-message", IPP_TAG_TEXT), 0,
                  nullptr)
            : nullptr;
    if (message)
        for (const char* unreachable : unreachableMessages)
            if (std::strcmp(message, unreachable) == 0)
                worse(PrinterState::Unreachable);
    cups().ippDelete(answer);
    return state;
}
