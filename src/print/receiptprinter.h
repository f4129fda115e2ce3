#pragma once
// Printing a receipt: one text, one document. The screen talks to the
// ReceiptPrinter interface, so tests can see the documents without a printer.

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

class ReceiptPrinter {
public:
    virtual ~ReceiptPrinter() = default;
    // Hands the text over to be printed as one document and returns at once:
    // the counter goes on.
    virtual void print(const QString& text) = 0;
    // Who hears, on the thread that made the printer, whether each receipt
    // printed or was given up; none when empty.
    void onOutcome(std::function<void(bool printed)> told) { m_told = std::move(told); }

protected:
    void tell(bool printed) const {
        if (m_told)
            m_told(printed);
    }

private:
    std::function<void(bool)> m_told;
};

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
