#pragma once
// Where a sale's receipts go: one text, one document. The window talks to
// this interface; the desktop's printer (src/print) is one, and tests put
// their own in its place to see the documents without a printer.

#include <QString>

#include <functional>

// What became of a receipt, as far as the printing system can tell.
enum class ReceiptOutcome {
    Printed,     // the printer is done with it
    NotPrinted,  // given up, and nothing more of it can come out
    Unconfirmed, // given up waiting, but it may be at the printer and still come out
};

class ReceiptPrinter {
public:
    virtual ~ReceiptPrinter() = default;
    // Hands the text over to be printed as one document and returns at once:
    // the counter goes on.
    virtual void print(const QString& text) = 0;
    // Who hears, on the thread that made the printer, what became of each
    // receipt; none when empty.
    void onOutcome(std::function<void(ReceiptOutcome)> told) { m_told = std::move(told); }

protected:
    void tell(ReceiptOutcome outcome) const {
        if (m_told)
            m_told(outcome);
    }

private:
    std::function<void(ReceiptOutcome)> m_told;
};
