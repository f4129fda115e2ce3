#pragma once
// Printing a receipt: one text, one document. The screen talks to the
// ReceiptPrinter interface, so tests can see the documents without a printer.

#include <QString>

#include <chrono>
#include <memory>

class ReceiptPrinter {
public:
    virtual ~ReceiptPrinter() = default;
    // Hands the text over to be printed as one document and returns at once.
    // What becomes of it is the printer's affair: the counter goes on.
    virtual void print(const QString& text) = 0;
};

class PrintWorker;

// The desktop's default printer through the system's printing service (CUPS).
// Receipts are printed one after another on a worker thread, in the order they
// were handed over, so the counter never waits for a printer. A paged queue
// gets a PDF on its own default paper; a raw queue (the usual set-up for an
// ESC/POS receipt printer) gets ESC/POS text. Every wait on CUPS is bounded:
// a scheduler that stops answering costs a receipt, never the counter. With no
// default printer nothing is printed and no file is written.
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
    std::unique_ptr<PrintWorker> m_worker;
};
