#pragma once
// "FİŞ YAZDIRILAMADI": a receipt that did not print is told where the cashier
// looks, over the barcode field's heading. It covers no key or button, takes
// no touch and never the focus, and a screen reader speaks it when it shows.

#include <QLabel>

class ReceiptNotice final : public QLabel {
    Q_OBJECT
public:
    // Over `heading`, in its place and its font made bold.
    ReceiptNotice(QLabel* heading, QWidget* parent);
    // Takes the heading's place again, after the window was scaled.
    void follow();

private:
    QLabel* m_heading;
};
