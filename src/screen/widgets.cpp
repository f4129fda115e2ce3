#include "widgets.h"

#include <QPainter>
#include <QPushButton>

void FittingLabel::paintEvent(QPaintEvent*) {
    const QRect area = contentsRect();
    const QString shown = text();
    QFont font = this->font();
    qreal width = 0;
    for (QChar c : shown)
        width += glyph(c, font).advance;
    if (width > area.width() && width > 0 && font.pixelSize() > 1) {
        font.setPixelSize(std::max(1, int(font.pixelSize() * area.width() / width)));
        width = 0;
        for (QChar c : shown)
            width += glyph(c, font).advance;
    }
    const QFontMetricsF metrics(font);
    qreal x = area.left();
    if (alignment() & Qt::AlignHCenter)
        x += (area.width() - width) / 2;
    else if (alignment() & Qt::AlignRight)
        x += area.width() - width;
    const qreal top = area.top() + (area.height() - metrics.height()) / 2;

    QPainter painter(this);
    for (QChar c : shown) {
        const Glyph& g = glyph(c, font);
        const qreal pad = metrics.height() / 4;
        painter.drawPixmap(QPointF(x - pad, top), g.picture);
        x += g.advance;
    }
}

const FittingLabel::Glyph& FittingLabel::glyph(QChar c, const QFont& font) {
    const QColor colour = palette().color(foregroundRole());
    const qreal ratio = devicePixelRatioF();
    if (font != m_glyphFont || colour != m_glyphColour || ratio != m_glyphRatio) {
        m_glyphs.clear();
        m_glyphFont = font;
        m_glyphColour = colour;
        m_glyphRatio = ratio;
    }
    auto it = m_glyphs.find(c);
    if (it != m_glyphs.end())
        return *it;
    // Drawn once with room around it for glyphs that reach past their advance.
    const QFontMetricsF metrics(font);
    const qreal advance = metrics.horizontalAdvance(c);
    const qreal pad = metrics.height() / 4;
    QPixmap picture(QSizeF((advance + 2 * pad) * ratio, metrics.height() * ratio).toSize());
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(QPointF(pad, metrics.ascent()), QString(c));
    painter.end();
    return *m_glyphs.insert(c, Glyph{picture, advance});
}

PictureKey::PictureKey(QWidget* parent)
    : QAbstractButton(parent) {
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
}

void PictureKey::setImage(const QImage& image) {
    m_image = image;
    update();
}

void PictureKey::setLabel(const QString& label) {
    m_label = label;
    update();
}

void PictureKey::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    const QRect inside = rect().adjusted(1, 1, -1, -1);
    if (m_image.isNull()) {
        paintBare(painter, inside);
        return;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(inside, m_image);
}

void PictureKey::paintBare(QPainter& painter, const QRect& inside) {
    // As the pictures are drawn: white, with the name in white capitals on a
    // green band along the bottom fifth, so a cashier still knows the key.
    if (m_label.isEmpty())
        return;
    painter.fillRect(inside, Qt::white);
    const int bandHeight = std::max(1, qRound(inside.height() * 0.223));
    const QRect band(inside.left(), inside.bottom() - bandHeight + 1, inside.width(), bandHeight);
    painter.fillRect(band, QColor(47, 125, 50));
    QFont font = this->font();
    font.setBold(true);
    font.setPixelSize(std::max(6, qRound(bandHeight * 0.62)));
    const int room = band.width() - 2 * std::max(2, band.height() / 4);
    const int wide = QFontMetrics(font).horizontalAdvance(m_label);
    if (wide > room && room > 0)
        font.setPixelSize(std::max(6, font.pixelSize() * room / wide));
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(band, Qt::AlignCenter, m_label);
}

ReceiptBuffer::ReceiptBuffer(QWidget* parent)
    : QPlainTextEdit(parent) {
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setReadOnly(true);
    setFocusPolicy(Qt::NoFocus);
    hide();
}

void ReceiptBuffer::setText(QString text) {
    m_text = std::move(text);
    m_laidOut = false;
    if (isVisible()) {
        setPlainText(m_text);
        m_laidOut = true;
    }
}

void ReceiptBuffer::showEvent(QShowEvent* event) {
    if (!m_laidOut) {
        setPlainText(m_text);
        m_laidOut = true;
    }
    QPlainTextEdit::showEvent(event);
}

QPushButton* colouredButton(const QString& name, const QString& text, const QColor& colour,
                            QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setFocusPolicy(Qt::NoFocus);
    b->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: black;"
                                    " border: 1px solid #404040; border-radius: 3px; }"
                                    "QPushButton:pressed { background-color: %2; }")
                         .arg(colour.name(), colour.darker(125).name()));
    return b;
}

void fillBackground(QWidget* widget, const QColor& colour) {
    recolour(widget, {{QPalette::Window, colour}});
    widget->setAutoFillBackground(true);
}

void recolour(QWidget* widget,
              std::initializer_list<std::pair<QPalette::ColorRole, QColor>> colours) {
    QPalette p = widget->palette();
    for (const auto& [role, colour] : colours)
        p.setColor(role, colour);
    widget->setPalette(p);
}
