/*
 * A label laid over the barcode heading that reports how the last receipt fared. It starts hidden,
 * carrying the not-printed text. tellOf shows or hides it, and follow puts it back on the heading
 * after the window is scaled.
 */
#include "receiptnotice.h"

#include "accessibility.h"
#include "widgets.h"

ReceiptNotice::ReceiptNotice(QLabel* heading, QWidget* parent)
    : QLabel(QStringLiteral("FİŞ YAZDIRILAMADI"), parent)
    , m_heading(heading) {
    setObjectName(QStringLiteral("fisUyari"));
    setAlignment(Qt::AlignCenter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    fillBackground(this, QColor(255, 191, 0));
    recolour(this, {{QPalette::WindowText, QColor(160, 0, 0)}});
    hide();
    accessibility::announceNotice(this);
}

void ReceiptNotice::tellOf(ReceiptOutcome outcome) {
    switch (outcome) {
    case ReceiptOutcome::Printed:
        hide();
        return;
    case ReceiptOutcome::NotPrinted:
        setText(QStringLiteral("FİŞ YAZDIRILAMADI"));
        break;
    case ReceiptOutcome::Unconfirmed:
        setText(QStringLiteral("FİŞ ONAYSIZ: YAZICIYA BAKIN"));
        break;
    }
    // The accessible name is kept equal to the text, so a screen reader says exactly what the
    // label shows.
    setAccessibleName(text());
    // Shown again even when it was showing: a screen reader speaks it anew.
    hide();
    show();
}

void ReceiptNotice::follow() {
    setGeometry(m_heading->geometry());
    QFont bold = m_heading->font();
    bold.setBold(true);
    setFont(bold);
}
