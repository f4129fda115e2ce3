#pragma once
// Where a sale's receipts go: one text, one document. The window talks to
// this interface; the desktop's printer (src/print) is one, and tests put
// their own in its place to see the documents without a printer.

#include <QString>

#include <functional>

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
