#include "activeresize.h"

#include <QEvent>
#include <QFont>
#include <QWidget>

#include <cmath>

namespace {
int scaled(int twips, double scale) {
    return int(std::lround(twips * scale / layout::twipsPerPixel));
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
    for (const auto spans : {layout::controls(), layout::quickKeys()})
        for (const ControlPlace& p : spans)
            if (p.name == control->objectName())
                return add(control, p.twips, frame, p.font);
    Q_ASSERT_X(false, "ActiveResize::place", "control missing from the layout table");
}

int ActiveResize::pixelsX(int twips) const {
    return scaled(twips, m_scaleX);
}

int ActiveResize::fontPixels(double points) const {
    // One point is 20 twips.
    return std::max(1, int(std::lround(points * 20.0 * fontScale() / layout::twipsPerPixel)));
}

QRect ActiveResize::designRect(const QWidget* control) const {
    const auto it = m_index.constFind(control);
    return it == m_index.constEnd() ? QRect() : m_entries.at(*it).design;
}

void ActiveResize::relayout() {
    const QSize client = m_form->size();
    if (client.isEmpty())
        return;
    m_scaleX = double(client.width()) * layout::twipsPerPixel / m_design.width();
    m_scaleY = double(client.height()) * layout::twipsPerPixel / m_design.height();
    for (const Entry& e : std::as_const(m_entries)) {
        if (!e.control)
            continue;
        const int left = scaled(e.absolute.left(), m_scaleX);
        const int top = scaled(e.absolute.top(), m_scaleY);
        const int right = scaled(e.absolute.left() + e.absolute.width(), m_scaleX);
        const int bottom = scaled(e.absolute.top() + e.absolute.height(), m_scaleY);
        const QPoint frame(scaled(e.frameOrigin.x(), m_scaleX),
                           scaled(e.frameOrigin.y(), m_scaleY));
        e.control->setGeometry(
            QRect(left - frame.x(), top - frame.y(), right - left, bottom - top));
        if (e.font) {
            QFont font(e.font->family.toString());
            font.setBold(e.font->bold);
            font.setPixelSize(fontPixels(e.font->points));
            e.control->setFont(font);
        }
    }
    emit relaidOut();
}

bool ActiveResize::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_form && event->type() == QEvent::Resize)
        relayout();
    return QObject::eventFilter(watched, event);
}
