/*
 * Draws the sales screen's small controls. FittingLabel measures and draws its text from a
 * per-character picture cache that is emptied whenever the font, colour or pixel ratio changes.
 * PictureKey decodes its file again whenever the size inside its border changes, and paints a
 * labelled blank when there is no picture. ReceiptBuffer keeps its text in a string until it is
 * first shown, then builds its text field from it. The free functions build flat coloured buttons
 * and set palette colours.
 */
#include "widgets.h"

#include "pictures/picturefiles.h"

#include <QPainter>
#include <QPushButton>

void FittingLabel::paintEvent(QPaintEvent*) {
    const QRect area = contentsRect();
    const QString shown = text();
    QFont font = this->font();
    qreal width = 0;
    for (QChar c : shown)
        width += glyph(c, font).advance;
    // Only a font sized in pixels, above 1, is shrunk, in proportion to the overflow: 400 px of
    // text in a 300 px area at 80 px gives 60 px. The width is then measured again with the new
    // font's glyphs.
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
    // Centred vertically on the font's full line height, not on the glyphs' ink.
    const qreal top = area.top() + (area.height() - metrics.height()) / 2;

    QPainter painter(this);
    for (QChar c : shown) {
        const Glyph& g = glyph(c, font);
        // Each picture carries this padding on its left, so it is drawn that far left of the pen
        // position.
        const qreal pad = metrics.height() / 4;
        painter.drawPixmap(QPointF(x - pad, top), g.picture);
        x += g.advance;
    }
}

const FittingLabel::Glyph& FittingLabel::glyph(QChar c, const QFont& font) {
    const QColor colour = palette().color(foregroundRole());
    const qreal ratio = devicePixelRatioF();
    // Any change of font, colour or device pixel ratio makes every cached picture stale, so the
    // whole cache is dropped.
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
    // Sized in device pixels: an advance of 40 and a line height of 80 give a pad of 20, so at
    // ratio 2 the picture is 160 by 160.
    QPixmap picture(QSizeF((advance + 2 * pad) * ratio, metrics.height() * ratio).toSize());
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setFont(font);
    painter.setPen(colour);
    // The baseline sits at the ascent, so the glyph's top lands at the picture's top.
    painter.drawText(QPointF(pad, metrics.ascent()), QString(c));
    painter.end();
    return *m_glyphs.insert(c, Glyph{picture, advance});
}

PictureKey::PictureKey(QWidget* parent)
    : QAbstractButton(parent) {
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
}

void PictureKey::setPicture(const QString& path, const QImage& decoded) {
    m_path = path;
    m_image = decoded;
    // A picture given already decoded counts as tried at its own size, so the first paint decodes
    // the file again only if the key's size differs.
    m_triedAt = decoded.isNull() ? QSize() : decoded.size();
    update();
}

QSize PictureKey::pictureSize() const {
    const qreal ratio = devicePixelRatioF();
    // One pixel of border on each side: a 102 by 82 key at ratio 1.5 gives 150 by 120, and never
    // less than 1 by 1.
    return QSize(std::max(1, qRound((width() - 2) * ratio)), std::max(1, qRound((height() - 2) * ratio)));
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
    // The file is decoded at most once per size, even when decoding fails; a failed decode keeps
    // the previous image.
    if (const QSize wanted = pictureSize(); !m_path.isEmpty() && m_triedAt != wanted) {
        m_triedAt = wanted;
        if (QImage decoded = loadPicture(m_path, wanted); !decoded.isNull())
            m_image = decoded;
    }
    if (m_image.isNull()) {
        paintBare(painter, inside);
        return;
    }
    // Decoded at the key's own size, the picture is copied as it is.
    const qreal ratio = devicePixelRatioF();
    if (m_image.devicePixelRatio() != ratio)
        m_image.setDevicePixelRatio(ratio);
    // At exactly the inside size the image is copied pixel for pixel; any other size is scaled
    // smoothly into the inside rectangle.
    if (m_image.deviceIndependentSize().toSize() == inside.size()) {
        painter.drawImage(inside.topLeft(), m_image);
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
    // With an inside 100 pixels high, the band is 22 pixels and the font 14 pixels.
    const int bandHeight = std::max(1, qRound(inside.height() * 0.223));
    const QRect band(inside.left(), inside.bottom() - bandHeight + 1, inside.width(), bandHeight);
    painter.fillRect(band, QColor(47, 125, 50));
    QFont font = this->font();
    font.setBold(true);
    font.setPixelSize(std::max(6, qRound(bandHeight * 0.62)));
    // The name keeps a margin of a quarter of the band's height, at least 2 pixels, at each end; a
    // longer name shrinks in proportion, down to 6 pixels.
    const int room = band.width() - 2 * std::max(2, band.height() / 4);
    const int wide = QFontMetrics(font).horizontalAdvance(m_label);
    if (wide > room && room > 0)
        font.setPixelSize(std::max(6, font.pixelSize() * room / wide));
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(band, Qt::AlignCenter, m_label);
}

ReceiptBuffer::ReceiptBuffer(QWidget* parent)
    : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
    hide();
}

void ReceiptBuffer::setText(QString text) {
    m_text = std::move(text);
    // Before the first show there is no view, so the text waits in the string until showEvent
    // loads it.
    if (m_view)
        m_view->setPlainText(m_text);
}

void ReceiptBuffer::showEvent(QShowEvent* event) {
    if (!m_view) {
        m_view = new QPlainTextEdit(this);
        m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        m_view->setReadOnly(true);
        m_view->setFocusPolicy(Qt::NoFocus);
        // The field fills the whole widget, and resizeEvent keeps it that way.
        m_view->setGeometry(rect());
        m_view->setPlainText(m_text);
        m_view->show();
    }
    QWidget::showEvent(event);
}

void ReceiptBuffer::resizeEvent(QResizeEvent* event) {
    if (m_view)
        m_view->setGeometry(rect());
    QWidget::resizeEvent(event);
}

namespace {
// Drawn by hand rather than through a style sheet: a sheet brings Qt's whole
// style sheet machinery into the process for three buttons.
class ColouredButton final : public QPushButton {
public:
    ColouredButton(const QString& text, const QColor& colour, QWidget* parent)
        : QPushButton(text, parent)
        , m_colour(colour) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QColor(0x40, 0x40, 0x40));
        painter.setBrush(isDown() ? m_colour.darker(125) : m_colour);
        // Half a pixel in from each edge, so the antialiased one-pixel outline falls on whole
        // pixels.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
        painter.setPen(Qt::black);
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    QColor m_colour;
};
} // namespace

QPushButton* colouredButton(const QString& name, const QString& text, const QColor& colour,
                            QWidget* parent) {
    auto* b = new ColouredButton(text, colour, parent);
    b->setObjectName(name);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

void fillBackground(QWidget* widget, const QColor& colour) {
    recolour(widget, {{QPalette::Window, colour}});
    // Without automatic filling the Window colour is set but not painted behind the widget.
    widget->setAutoFillBackground(true);
}

void recolour(QWidget* widget,
              std::initializer_list<std::pair<QPalette::ColorRole, QColor>> colours) {
    QPalette p = widget->palette();
    for (const auto& [role, colour] : colours)
        p.setColor(role, colour);
    widget->setPalette(p);
}
