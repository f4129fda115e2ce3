/*
 * Places registered widgets at their design rectangles, given in twips, scaled to the form's
 * current size, and scales their fonts to match. Each entry keeps its rectangle relative to the
 * window. A control inside a frame is registered after that frame, so its offset can be added.
 * When the form is resized, the event filter calls relayout. Relayout recomputes both scales, sets
 * each live control's geometry relative to its frame and its font, then emits relaidOut.
 */
#include "activeresize.h"

#include <QEvent>
#include <QFont>
#include <QWidget>

#include <cmath>

namespace {
// Since scale is the client size in twips divided by the design size, twipsPerPixel cancels. For
// example, a design width of 9000 and a client of 800 px map 4500 twips to 400 px.
int scaled(int twips, double scale) {
    return int(std::lround(twips * scale / layout::twipsPerPixel));
}

// Clamped to at least 1 so a tiny window never asks for a zero pixel size.
int pixelsOf(double points, double scale) {
    // One point is 20 twips.
    return std::max(1, int(std::lround(points * 20.0 * scale / layout::twipsPerPixel)));
}

QFont fontOf(const DesignFont& design, int pixels) {
    QFont font(design.family.toString());
    font.setBold(design.bold);
    font.setPixelSize(pixels);
    return font;
}
} // namespace

ActiveResize::ActiveResize(QWidget* form, QSize designClientTwips)
    : QObject(form)
    , m_form(form)
    , m_design(designClientTwips) {
    setObjectName(QStringLiteral("ActiveResize1"));
    form->installEventFilter(this);
}

void ActiveResize::add(QWidget* control, QRect twips, QWidget* frame,
                       std::optional<DesignFont> font) {
    QPoint origin;
    // If the frame was never registered, the assert fires, and in release builds the control is
    // placed as if at the window's corner.
    if (frame) {
        const auto it = m_index.constFind(frame);
        Q_ASSERT(it != m_index.constEnd());
        if (it != m_index.constEnd())
            origin = m_entries.at(*it).absolute.topLeft();
    }
    m_index.insert(control, m_entries.size());
    m_entries.append({control, twips.translated(origin), origin, twips, font});
}

void ActiveResize::place(QWidget* control, QWidget* frame) {
    // The first control or quick key whose name matches wins; with no match, nothing is
    // registered.
    for (const auto spans : {layout::controls(), layout::quickKeys()})
        for (const ControlPlace& p : spans)
            if (p.name == control->objectName())
                return add(control, p.twips, frame, p.font);
    Q_ASSERT_X(false, "ActiveResize::place", "control missing from the layout table");
}

QRect ActiveResize::placeAt(QRect absoluteTwips, QSize client, QSize designClientTwips) {
    const double sx = double(client.width()) * layout::twipsPerPixel / designClientTwips.width();
    const double sy = double(client.height()) * layout::twipsPerPixel / designClientTwips.height();
    const int left = scaled(absoluteTwips.left(), sx);
    const int top = scaled(absoluteTwips.top(), sy);
    // Rounding edges rather than widths keeps neighbours flush. With a 9000-twip design on 801 px,
    // an edge at 4500 rounds to 401 for both controls.
    const int right = scaled(absoluteTwips.left() + absoluteTwips.width(), sx);
    const int bottom = scaled(absoluteTwips.top() + absoluteTwips.height(), sy);
    return QRect(left, top, right - left, bottom - top);
}

int ActiveResize::pixelsX(int twips) const {
    return scaled(twips, m_scaleX);
}

int ActiveResize::fontPixels(double points) const {
    return pixelsOf(points, fontScale());
}

QFont ActiveResize::fontAt(QStringView name, QSize client, QSize designClientTwips) {
    const double scale =
        std::min(double(client.width()) * layout::twipsPerPixel / designClientTwips.width(),
                 double(client.height()) * layout::twipsPerPixel / designClientTwips.height());
    for (const ControlPlace& p : layout::controls())
        if (p.name == name && p.font)
            return fontOf(*p.font, pixelsOf(p.font->points, scale));
    return {};
}

void ActiveResize::relayout() {
    const QSize client = m_form->size();
    // An empty size would zero the scales; the previous ones are kept instead.
    if (client.isEmpty())
        return;
    m_scaleX = double(client.width()) * layout::twipsPerPixel / m_design.width();
    m_scaleY = double(client.height()) * layout::twipsPerPixel / m_design.height();
    for (const Entry& e : std::as_const(m_entries)) {
        if (!e.control)
            continue;
        const QRect placed = placeAt(e.absolute, client, m_design);
        const QPoint frame(scaled(e.frameOrigin.x(), m_scaleX),
                           scaled(e.frameOrigin.y(), m_scaleY));
        // A framed control's geometry is relative to its frame, so the frame's scaled origin is
        // subtracted.
        e.control->setGeometry(placed.translated(-frame));
        if (e.font)
            e.control->setFont(fontOf(*e.font, fontPixels(e.font->points)));
    }
    emit relaidOut();
}

bool ActiveResize::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_form && event->type() == QEvent::Resize)
        relayout();
    // Only observes resizes; the event still goes on to the form.
    return QObject::eventFilter(watched, event);
}
