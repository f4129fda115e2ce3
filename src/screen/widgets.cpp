#include "widgets.h"

#include <QMouseEvent>
#include <QPainter>

void FittingLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect area = contentsRect();
    QFont font = this->font();
    const int width = QFontMetrics(font).horizontalAdvance(text());
    if (width > area.width() && width > 0 && font.pixelSize() > 0) {
        font.setPixelSize(std::max(1, font.pixelSize() * area.width() / width));
        painter.setFont(font);
    }
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(area, int(alignment()), text());
}

PictureKey::PictureKey(QWidget* parent)
    : QFrame(parent) {
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
}

void PictureKey::setImage(const QImage& image) {
    m_image = image;
    update();
}

void PictureKey::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    if (m_image.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(contentsRect(), m_image);
}

void PictureKey::mousePressEvent(QMouseEvent* event) {
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void PictureKey::mouseReleaseEvent(QMouseEvent* event) {
    // Like a button: the click counts where the finger or pointer is lifted
    // over the key it went down on.
    const bool click = m_pressed && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    if (click)
        emit clicked();
}
