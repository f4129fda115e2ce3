#pragma once
// A receipt that did not come out as it should is told where the cashier
// looks, over the barcode field's heading: "FİŞ YAZDIRILAMADI" when nothing
// of it can come out any more, "FİŞ ONAYSIZ: YAZICIYA BAKIN" when it went to
// the printer and was never confirmed (it may have printed, or still print).
// It covers no key or button, takes no touch and never the focus, and a
// screen reader speaks it when it shows.

#include "sale/receiptprinter.h"

#include <QLabel>

class ReceiptNotice final : public QLabel {
    Q_OBJECT
public:
    // Over `heading`, in its place and its font made bold.
    ReceiptNotice(QLabel* heading, QWidget* parent);
    // Takes the heading's place again, after the window was scaled.
    void follow();
    // Shows what became of the last receipt; a printed one takes it away.
    void tellOf(ReceiptOutcome outcome);

private:
    QLabel* m_heading;
};
