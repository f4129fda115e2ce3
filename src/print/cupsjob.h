#pragma once
// One receipt's job at the scheduler: created, given its document, followed
// until the printer is done with it, and cancelled when it is given up, so
// that what the cashier is told stays true.

#include "sale/receiptprinter.h"

#include <QByteArray>
#include <QString>

#include <chrono>

class CupsConnection;
struct QueueInfo;

namespace cupsjob {
// A printer state that keeps the receipt from coming out (unreachable,
// offline, out of paper, jammed, the queue stopped) is let stand this long
// before the receipt is given up: the scheduler knows within a second.
inline constexpr std::chrono::seconds standingFault{2};

// Sends the document as one job on the queue and follows it until the
// printer is done with it, a fault has stood for standingFault, or the
// connection is cut (the receipt's bound). A job given up is cancelled
// unless it may already be at the printer.
ReceiptOutcome print(CupsConnection& connection, const QueueInfo& queue, const QByteArray& document,
                     const char* format, const QString& title);
} // namespace cupsjob
