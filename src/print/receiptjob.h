#pragma once
// One receipt from its text to the printer: the queue the desktop chooses,
// the document that queue takes (ESC/POS text on a raw queue, the usual
// set-up for a receipt printer; a PDF on its own paper on a paged one),
// sent and followed until the printer is done with it.

#include "sale/receiptprinter.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <functional>

class CupsConnection;
struct QueueInfo;

namespace receiptjob {
// A receipt not done this long after its YAZDIR is given up and its job
// cancelled, unless its queue says otherwise
// (lpadmin -p QUEUE -o talvirek-receipt-timeout-default=SECONDS).
inline constexpr std::chrono::seconds defaultBound{60};
// The bound a queue sets for its receipts.
std::chrono::seconds boundOf(const QueueInfo& queue);

// What a queue is sent for a receipt, with the settings the queue gives
// (talvirek-columns, -codepage, -cut, -drawer on a raw queue).
struct Document {
    QByteArray bytes;
    const char* format = nullptr;
};
Document documentFor(const QString& text, const QueueInfo& queue);

// Prints `text` on the connection; `boundKnown` hears the queue's own bound
// as soon as the queue is known.
ReceiptOutcome print(CupsConnection& connection, const QString& text,
                     const std::function<void(std::chrono::seconds)>& boundKnown);
} // namespace receiptjob
