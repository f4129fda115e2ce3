/*
 * Turns a receipt text into one print job. It connects, takes the default queue, reports that
 * queue's bound, reads its paper, and builds the document. A raw queue gets ESC/POS bytes and a
 * paged queue gets a PDF, which is handed to cupsjob::print. Queue options are read as text, and
 * numbers outside their range fall back to a default.
 */
#include "receiptjob.h"

#include "cupsconnection.h"
#include "cupsjob.h"
#include "cupsqueue.h"
#include "escpos.h"
#include "receiptlayout.h"

#include <cups/cups.h>

namespace {
// Plain ASCII: drivers hand the job's name on to the printer's own panel
// (PJL and the like), where other letters come out mangled.
const QString jobTitle = QStringLiteral("TALVIREK fis");

int optionNumber(const QueueInfo& queue, const QString& key, int fallback, int low, int high) {
    bool ok = false;
    const int value = queue.option(key).toInt(&ok);
    // Worked: "300" for columns exceeds 255 and "abc" fails toInt, so in both cases the fallback
    // is kept.
    return ok && value >= low && value <= high ? value : fallback;
}

EscPosSettings escposSettings(const QueueInfo& queue) {
    EscPosSettings s;
    s.columns = optionNumber(queue, QStringLiteral("talvirek-columns"), s.columns, 8, 255);
    s.codePage = optionNumber(queue, QStringLiteral("talvirek-codepage"), s.codePage, 0, 255);
    const QString cut = queue.option(QStringLiteral("talvirek-cut"));
    // Only these three words turn cutting off; any other value, or none, keeps the default.
    if (cut == u"no" || cut == u"false" || cut == u"0")
        s.cut = false;
    const QString drawer = queue.option(QStringLiteral("talvirek-drawer"));
    // Overwritten outright: anything but yes, true or 1, including an absent option, leaves the
    // drawer off.
    s.drawer = drawer == u"yes" || drawer == u"true" || drawer == u"1";
    return s;
}
} // namespace

namespace receiptjob {
std::chrono::seconds boundOf(const QueueInfo& queue) {
    // Clamped to 5 to 3600 seconds; for example, 2 falls back to the 60-second default.
    return std::chrono::seconds(optionNumber(queue, QStringLiteral("talvirek-receipt-timeout"),
                                             int(defaultBound.count()), 5, 3600));
}

Document documentFor(const QString& text, const QueueInfo& queue) {
    if (queue.raw)
        return {escposReceipt(text, escposSettings(queue)), CUPS_FORMAT_RAW};
    return {receiptPdf(text, queue.paper), CUPS_FORMAT_PDF};
}

ReceiptOutcome print(CupsConnection& connection, const QString& text,
                     const std::function<void(std::chrono::seconds)>& boundKnown) {
    // A failure before anything is sent counts as NotPrinted.
    if (!connection.connect())
        return ReceiptOutcome::NotPrinted;
    auto queue = cupsqueue::defaultQueue(connection);
    if (!queue)
        return ReceiptOutcome::NotPrinted;
    // Reported before the document is built, so the worker's deadline narrows as early as
    // possible.
    boundKnown(boundOf(*queue));
    // Called before documentFor, which takes queue.paper for the PDF page.
    cupsqueue::readPaper(connection, *queue);
    const Document document = documentFor(text, *queue);
    return cupsjob::print(connection, *queue, document.bytes, document.format, jobTitle);
}
} // namespace receiptjob
