#pragma once
// Printing a receipt: one text, one document. The screen talks to the
// ReceiptPrinter interface, so tests can see the document without a printer.

#include <QString>

class QPagedPaintDevice;
class QPainter;

class ReceiptPrinter {
public:
    virtual ~ReceiptPrinter() = default;
    // Prints the text as one document. False when nothing could be printed;
    // the caller reports nothing either way.
    virtual bool print(const QString& text) = 0;
};

// The desktop's default printer through the system's printing service (CUPS).
// With no default printer it prints nothing and writes no file.
class SystemPrinter final : public ReceiptPrinter {
public:
    bool print(const QString& text) override;
};

// Lays the text out from the top left of the printable area in the painter's
// font, TAB to the next stop of eight average character widths, and starts a new
// page where the next line would not fit. Returns the number of pages used.
int drawReceipt(QPainter& painter, QPagedPaintDevice& device, const QString& text);
