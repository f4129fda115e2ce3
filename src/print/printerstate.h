#pragma once
// What the scheduler says of a queue's printer while a receipt waits for it:
// working, or kept from printing (unreachable, offline, out of paper, jammed,
// its queue stopped), and whether it may hold part of the receipt then.

#include <QByteArray>

#include <optional>

class CupsConnection;

// What the printer's state says of a receipt waiting for it.
enum class PrinterState {
    Working,     // printing, or about to
    Connecting,  // its backend is still reaching the device
    Unreachable, // its backend could not reach the device: nothing of the job went
    Holding,     // out of paper, jammed, open, offline: it may hold part of the job
    Stopped,     // the queue is stopped
};

// The state of the queue's printer as the scheduler reports it now, or
// nothing when it does not answer.
std::optional<PrinterState> printerState(CupsConnection& connection, const QByteArray& queue);
