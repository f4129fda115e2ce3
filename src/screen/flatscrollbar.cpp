/*
 * Paints the grid's scroll bar in flat fills while taking every part's place from the style. The
 * whole bar is filled first, and that fill serves as the groove. The two line buttons are then
 * drawn as outlined boxes with the style's arrows centred in them, and the slider is drawn last.
 */
#include "flatscrollbar.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>

FlatScrollBar::FlatScrollBar(Qt::Orientation orientation, QWidget* parent)
    : QScrollBar(orientation, parent) {
    // Every pixel is drawn below: nothing beneath needs drawing first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void FlatScrollBar::paintEvent(QPaintEvent*) {
    QStyleOptionSlider option;
    initStyleOption(&option);
    QStyle* s = style();
    const QPalette& p = palette();
    QPainter painter(this);
    // The window colour made a little darker.
    painter.fillRect(rect(), p.color(QPalette::Window).darker(115));

    // The parts where the style puts them, so pressing works as it draws.
    const auto part = [&](QStyle::SubControl control) {
        return s->subControlRect(QStyle::CC_ScrollBar, &option, control, this);
    };
    const auto pressed = [&](QStyle::SubControl control) {
        return (option.activeSubControls & control) && (option.state & QStyle::State_Sunken);
    };
    const auto box = [&](const QRect& r, bool down) {
        if (r.isEmpty())
            return;
        painter.fillRect(r, down ? p.color(QPalette::Mid) : p.color(QPalette::Button));
        painter.setPen(p.color(QPalette::Dark));
        // The outline stops a pixel short on the right and bottom, because a one-pixel pen's
        // rectangle reaches one past the width and height.
        painter.drawRect(r.adjusted(0, 0, -1, -1));
    };

    const bool vertical = orientation() == Qt::Vertical;
    const struct {
        QStyle::SubControl control;
        QStyle::PrimitiveElement arrow;
    } buttons[] = {
        {QStyle::SC_ScrollBarSubLine,
         vertical ? QStyle::PE_IndicatorArrowUp : QStyle::PE_IndicatorArrowLeft},
        {QStyle::SC_ScrollBarAddLine,
         vertical ? QStyle::PE_IndicatorArrowDown : QStyle::PE_IndicatorArrowRight},
    };
    for (const auto& button : buttons) {
        const QRect r = part(button.control);
        box(r, pressed(button.control));
        if (r.isEmpty())
            continue;
        QStyleOption arrow;
        arrow.initFrom(this);
        // The arrow is a square half the button's shorter side, centred on it, so a 20 by 16
        // button gets an 8 by 8 arrow.
        const int side = std::min(r.width(), r.height()) / 2;
        arrow.rect = QRect(0, 0, side, side);
        arrow.rect.moveCenter(r.center());
        // With nothing to scroll, the arrows are drawn greyed.
        if (minimum() == maximum())
            arrow.state &= ~QStyle::State_Enabled;
        s->drawPrimitive(button.arrow, &arrow, &painter, this);
    }
    // With nothing to scroll there is no slider, and only the bare groove shows between the
    // buttons.
    if (maximum() > minimum())
        box(part(QStyle::SC_ScrollBarSlider), pressed(QStyle::SC_ScrollBarSlider));
}
