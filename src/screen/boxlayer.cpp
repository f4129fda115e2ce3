#include "boxlayer.h"

#include <QAbstractButton>
#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFrame>
#include <QGuiApplication>
#include <QInputEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

QPointer<BoxLayer> BoxLayer::s_current;

namespace {
// The X server's time at which the panel is on screen: a property written
// after the panel's pixels comes back stamped with the server's clock, and
// every key or touch stamped up to then came before the box.
class ShownAtX11 final : public QAbstractNativeEventFilter {
public:
    ShownAtX11(xcb_connection_t* connection, xcb_window_t window)
        : m_connection(connection)
        , m_window(window) {
        static const xcb_atom_t atom = [connection] {
            static const char name[] = "_TALVIREK_BOX_SHOWN";
            xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
                connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr);
            const xcb_atom_t got = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
            std::free(reply);
            return got;
        }();
        m_atom = atom;
        if (m_atom == XCB_ATOM_NONE)
            return;
        QCoreApplication::instance()->installNativeEventFilter(this);
        xcb_change_property(m_connection, XCB_PROP_MODE_APPEND, m_window, m_atom, XCB_ATOM_STRING,
                            8, 0, nullptr);
        xcb_flush(m_connection);
    }
    ~ShownAtX11() override { QCoreApplication::instance()->removeNativeEventFilter(this); }

    bool asked() const { return m_atom != XCB_ATOM_NONE; }
    bool known() const { return m_known; }
    quint32 time() const { return m_time; }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (m_known || type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
            return false;
        const auto* notify = static_cast<const xcb_property_notify_event_t*>(message);
        if (notify->window != m_window || notify->atom != m_atom)
            return false;
        m_time = notify->time;
        m_known = true;
        return true;
    }

private:
    xcb_connection_t* m_connection;
    xcb_window_t m_window;
    xcb_atom_t m_atom = XCB_ATOM_NONE;
    bool m_known = false;
    quint32 m_time = 0;
};

// The escape button's answer, for a box that is never answered (the counter
// closing under it): nothing is done that the cashier did not ask for.
int unansweredResult(QMessageBox& box) {
    QAbstractButton* escape = box.escapeButton();
    if (!escape && box.buttons().size() == 1)
        escape = box.buttons().constFirst();
    return escape ? int(box.standardButton(escape)) : int(QMessageBox::NoButton);
}
} // namespace

BoxLayer::BoxLayer(QWidget* window, QMessageBox& box, const QString& caption)
    : QWidget(window)
    , m_window(window)
    , m_box(box) {
    setObjectName(QStringLiteral("kutuKatmani"));
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);

    m_panel = new QFrame(this);
    m_panel->setObjectName(QStringLiteral("kutu"));
    auto* frame = static_cast<QFrame*>(m_panel);
    frame->setFrameStyle(QFrame::Box | QFrame::Plain);
    frame->setLineWidth(2);
    frame->setAutoFillBackground(true);
    frame->setAccessibleName(caption);

    m_caption = new QLabel(caption, m_panel);
    m_caption->setObjectName(QStringLiteral("kutuBasligi"));
    m_caption->setAutoFillBackground(true);
    QPalette bar = m_caption->palette();
    bar.setColor(QPalette::Window, palette().color(QPalette::Highlight));
    bar.setColor(QPalette::WindowText, palette().color(QPalette::HighlightedText));
    m_caption->setPalette(bar);
    QFont bold = m_box.font();
    bold.setBold(true);
    m_caption->setFont(bold);
    m_caption->setContentsMargins(8, 4, 8, 4);

    // The box becomes a part of the window: no window of its own to manage.
    m_box.setParent(m_panel, Qt::Widget);
    m_box.setAccessibleName(caption);
    auto* column = new QVBoxLayout(m_panel);
    column->setContentsMargins(2, 2, 2, 2);
    column->setSpacing(0);
    column->addWidget(m_caption);
    column->addWidget(&m_box);
    column->setSizeConstraint(QLayout::SetFixedSize);

    m_window->installEventFilter(this);
    m_panel->installEventFilter(this);
    m_box.installEventFilter(this);
    for (QAbstractButton* button : m_box.buttons())
        button->installEventFilter(this);
    s_current = this;
}

BoxLayer::~BoxLayer() {
    m_window->removeEventFilter(this);
    // The box is the caller's: it leaves the panel before the panel goes.
    m_box.hide();
    m_box.setParent(nullptr);
}

int BoxLayer::run(QWidget* window, QMessageBox& box, const QString& caption) {
    BoxLayer layer(window, box, caption);
    int result = unansweredResult(box);
    QEventLoop loop;
    connect(&box, &QDialog::finished, &loop, [&](int code) {
        // The first answer holds: the box is gone from then on.
        if (std::exchange(layer.m_answered, true))
            return;
        result = code;
        loop.exit();
    });
    layer.setGeometry(window->rect());
    layer.show();
    layer.raise();
    box.show();
    layer.place();
    if (QWidget* target = layer.focusTarget())
        target->setFocus(Qt::OtherFocusReason);
    layer.waitForScreen();
    if (!layer.m_answered)
        loop.exec();
    return result;
}

QMessageBox* BoxLayer::shownBox() {
    return s_current && s_current->m_armed && !s_current->m_answered ? &s_current->m_box : nullptr;
}

BoxLayer* BoxLayer::current() {
    return s_current;
}

bool BoxLayer::keepKeyboard() {
    if (!s_current)
        return false;
    QWidget* target = s_current->focusTarget();
    if (target && !s_current->holds(s_current->m_window->focusWidget()))
        target->setFocus(Qt::OtherFocusReason);
    return true;
}

bool BoxLayer::holds(const QWidget* widget) const {
    for (; widget; widget = widget->parentWidget())
        if (widget == this)
            return true;
    return false;
}

QWidget* BoxLayer::focusTarget() const {
    if (QPushButton* fallback = m_box.defaultButton())
        return fallback;
    const QList<QAbstractButton*> buttons = m_box.buttons();
    return buttons.isEmpty() ? nullptr : buttons.constFirst();
}

void BoxLayer::waitForScreen() {
    // Drawn and handed to the window system now, not at the next turn of the loop.
    repaint();
    auto* x11 = QGuiApplication::platformName() == u"xcb"
                    ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                    : nullptr;
    if (x11 && x11->connection() && m_window->windowHandle()) {
        ShownAtX11 shown(x11->connection(), xcb_window_t(m_window->winId()));
        QElapsedTimer waited;
        waited.start();
        // An X server that never answers leaves the box armed after a second.
        while (shown.asked() && !shown.known() && waited.elapsed() < 1000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        m_shownAt = shown.time();
        m_shownAtKnown = shown.known();
    }
    // Keys and touches already handed over are taken before the box is answerable.
    QCoreApplication::processEvents();
    m_armed = true;
    m_armedClock.start();
}

bool BoxLayer::cameBefore(const QInputEvent* event) const {
    if (!m_armed)
        return true;
    if (!m_shownAtKnown)
        return false;
    // The X server's clock in ms, wrapping after 49 days.
    return qint32(quint32(event->timestamp()) - m_shownAt) <= 0;
}

void BoxLayer::place() {
    setGeometry(m_window->rect());
    m_panel->adjustSize();
    QRect r(QPoint(0, 0), m_panel->size());
    r.moveCenter(rect().center());
    // Whole on the window even where the window is smaller than the box.
    r.moveLeft(std::max(0, std::min(r.left(), width() - r.width())));
    r.moveTop(std::max(0, std::min(r.top(), height() - r.height())));
    m_panel->move(r.topLeft());
}

bool BoxLayer::eventFilter(QObject* watched, QEvent* event) {
    // The window's new size, or the box's own once it has laid itself out.
    if ((watched == m_window || watched == m_panel) && event->type() == QEvent::Resize)
        QTimer::singleShot(0, this, &BoxLayer::place);
    if (event->type() == QEvent::KeyPress && watched != m_window && watched != m_panel)
        return answerKey(static_cast<QKeyEvent*>(event));
    return false;
}

bool BoxLayer::readable(const QKeyEvent* key) const {
    if (!m_armed)
        return false;
    // By the X server's clock where the box's time on screen is known.
    if (m_shownAtKnown && key->timestamp() > 0)
        return qint32(quint32(key->timestamp()) - m_shownAt) >= readMs;
    return m_armedClock.elapsed() >= readMs;
}

bool BoxLayer::answerKey(QKeyEvent* key) {
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    const bool escape = key->key() == Qt::Key_Escape;
    const bool space = key->key() == Qt::Key_Space || key->key() == Qt::Key_Select;
    if (!enter && !escape && !space)
        return false;
    // Only a deliberate key answers: none with Ctrl, Alt, Shift or Meta (a
    // button would take Ctrl+Enter as its own press), and none before the
    // question can have been read.
    if ((key->modifiers() & ~Qt::KeypadModifier) || !readable(key))
        return true;
    if (space)
        return false; // the button with the focus takes it, as buttons do
    // Enter answers with the button that has the focus (the default one
    // unless the cashier moved it), Escape with the escape button: as a
    // box window does, here where the box is a part of the counter's window.
    QAbstractButton* button = nullptr;
    if (enter) {
        button = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
        if (!button || !m_box.buttons().contains(button))
            button = m_box.defaultButton();
    } else {
        button = m_box.escapeButton();
    }
    if (!button)
        return false;
    button->click();
    return true;
}

bool BoxLayer::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
        // Nothing behind the box is touched while it is open.
        event->accept();
        return true;
    case QEvent::LayoutRequest:
        place();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void BoxLayer::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 64));
}

bool BoxLayer::focusNextPrevChild(bool next) {
    // Tab goes round the box's buttons only, never to a control behind.
    const QList<QAbstractButton*> buttons = m_box.buttons();
    if (buttons.isEmpty())
        return true;
    qsizetype at = buttons.indexOf(qobject_cast<QAbstractButton*>(QApplication::focusWidget()));
    at = at < 0 ? 0 : (at + (next ? 1 : buttons.size() - 1)) % buttons.size();
    buttons.at(at)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}
