#pragma once
// The program's ReceiptPrinter: the desktop's own printing system.

#include "sale/receiptprinter.h"

#include <QObject>

#include <chrono>
#include <memory>

class PrintWorker;

// The desktop's default printer through the system's printing service (CUPS).
// Receipts are printed one after another on a worker thread, in the order they
// were handed over, so the counter never waits for a printer. A paged queue
// gets a PDF on its own default paper; a raw queue (the usual set-up for an
// ESC/POS receipt printer) gets ESC/POS text. Each receipt is followed until
// the printer is done with it; one not done within its bound from YAZDIR is
// given up and its job cancelled, so nothing comes out late. Every wait on
// CUPS is bounded: a scheduler that stops answering costs a receipt, never
// the counter. With no default printer nothing is printed and no file is
// written.
class SystemPrinter final : public ReceiptPrinter {
public:
    SystemPrinter();
    // Ends at once: a receipt still on its way to CUPS is abandoned, later
    // ones are dropped.
    ~SystemPrinter() override;
    void print(const QString& text) override;
    // Takes no more receipts; those handed over already still go out, for at
    // most the bound, then the rest is abandoned (a job begun is cancelled,
    // within a few seconds more). For closing: the window has gone, the
    // receipts pressed before still print. False when the printing thread is
    // still caught in the printing system after all that: then the printer
    // cannot be destroyed, and the process should end without it.
    bool finish(std::chrono::milliseconds bound);

private:
    QObject m_here; // the thread outcomes are told on
    std::unique_ptr<PrintWorker> m_worker;
};
