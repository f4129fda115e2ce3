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

void ReceiptNotice::follow() {
    setGeometry(m_heading->geometry());
    QFont bold = m_heading->font();
    bold.setBold(true);
    setFont(bold);
}
