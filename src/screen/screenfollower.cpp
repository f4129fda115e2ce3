#include "screenfollower.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <utility>

namespace {
xcb_connection_t* x11Connection() {
    if (QGuiApplication::platformName() != u"xcb")
        return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t got = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return got;
}
} // namespace

ScreenFollower::Sizing ScreenFollower::platformSizing() {
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"))
               ? Sizing::ByCompositor
               : Sizing::ByProgram;
}

ScreenFollower::ScreenFollower(QWidget* window, Sizing sizing)
    : QObject(window)
    , m_window(window)
    , m_sizing(sizing) {
    m_window->installEventFilter(this);
    m_remaximize.setSingleShot(true);
    m_remaximize.setInterval(100);
    connect(&m_remaximize, &QTimer::timeout, this, [this] {
        if (!(m_window->windowState() &
              (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)))
            m_window->setWindowState(Qt::WindowMaximized);
    });
    // Long enough for a drag's moves to end, short enough to be back within a second.
    m_return.setSingleShot(true);
    m_return.setInterval(250);
    connect(&m_return, &QTimer::timeout, this, &ScreenFollower::returnToPlace);
}

void ScreenFollower::showOnItsScreen() {
    if (m_sizing == Sizing::ByCompositor) {
        m_window->showMaximized();
        return;
    }
    // Maximized; where no window manager maximizes it, it still covers the screen.
    fit();
    m_window->showMaximized();
    follow(m_window->screen());
    if (x11Connection() && !std::exchange(m_watchingState, true))
        QCoreApplication::instance()->installNativeEventFilter(this);
    connect(m_window->windowHandle(), &QWindow::screenChanged, this, &ScreenFollower::follow,
            Qt::UniqueConnection);
}

void ScreenFollower::follow(QScreen* target) {
    // Another screen, or this one with another size: the window stays all of it.
    disconnect(m_screenWatch);
    m_returnTries = 0;
    if (!target)
        return;
    m_screenWatch = connect(target, &QScreen::availableGeometryChanged, this, &ScreenFollower::fit);
    fit();
}

void ScreenFollower::fit() {
    // The window with its title bar and border fills the screen's free area
    // exactly; at a fixed size a window manager offers no resize for it.
    m_following = true;
    const QRect area = m_window->screen()->availableGeometry();
    m_frame = m_window->windowHandle() ? m_window->windowHandle()->frameMargins() : QMargins();
    m_window->setFixedSize(area.size().shrunkBy(m_frame));
    m_window->move(area.topLeft());
}

void ScreenFollower::keepMaximized() {
    const Qt::WindowStates states = m_window->windowState();
    if (states & (Qt::WindowMinimized | Qt::WindowFullScreen))
        return;
    if (!(states & Qt::WindowMaximized)) {
        // Made normal (a desktop's title bar): maximized again, once the
        // compositor's own answer to that has been taken in.
        if (!m_remaximize.isActive())
            m_remaximize.start();
        return;
    }
    QWindow* handle = m_window->windowHandle();
    if (!m_fullScreenDecided && handle && handle->screen() &&
        handle->frameGeometry().size() == handle->screen()->geometry().size()) {
        // Maximized over the whole output: a kiosk compositor. Full screen,
        // where Qt draws no title bar.
        m_fullScreenDecided = true;
        m_window->setWindowState(Qt::WindowFullScreen);
    }
}

bool ScreenFollower::inPlace() const {
    const QScreen* screen = m_window->screen();
    if (!screen)
        return true;
    const QRect area = screen->availableGeometry();
    return m_window->frameGeometry().topLeft() == area.topLeft() &&
           m_window->size() == area.size().shrunkBy(m_frame);
}

bool ScreenFollower::shaded() const {
    xcb_connection_t* connection = x11Connection();
    if (!connection || !m_window->windowHandle())
        return false;
    static const xcb_atom_t state = atom(connection, "_NET_WM_STATE");
    static const xcb_atom_t shade = atom(connection, "_NET_WM_STATE_SHADED");
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection,
        xcb_get_property(connection, 0, xcb_window_t(m_window->winId()), state, XCB_ATOM_ATOM, 0,
                         64),
        nullptr);
    bool found = false;
    if (reply && reply->format == 32) {
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        for (int i = 0; i < xcb_get_property_value_length(reply) / 4; ++i)
            found = found || atoms[i] == shade;
    }
    std::free(reply);
    return found;
}

void ScreenFollower::unshade() {
    // Asked of the window manager as a pager asks it (_NET_WM_STATE, remove).
    xcb_connection_t* connection = x11Connection();
    if (!connection)
        return;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = xcb_window_t(m_window->winId());
    message.type = atom(connection, "_NET_WM_STATE");
    message.data.data32[0] = 0;
    message.data.data32[1] = atom(connection, "_NET_WM_STATE_SHADED");
    message.data.data32[3] = 2;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_send_event(connection, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
}

bool ScreenFollower::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    // The window manager's word on the window's state: shaded shows in no Qt event.
    if (eventType != "xcb_generic_event_t" || !m_following || !m_window->windowHandle())
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
        return false;
    const auto* notify = static_cast<const xcb_property_notify_event_t*>(message);
    static const xcb_atom_t state = atom(x11Connection(), "_NET_WM_STATE");
    if (notify->window == xcb_window_t(m_window->winId()) && notify->atom == state)
        m_return.start();
    return false;
}

void ScreenFollower::returnToPlace() {
    // Minimized is the cashier's or the desktop's own choice; and a window
    // manager that keeps the window elsewhere is not fought for ever.
    if (!m_following || (m_window->windowState() & Qt::WindowMinimized))
        return;
    if (shaded())
        unshade();
    if (inPlace())
        return;
    if (++m_returnTries > 3)
        return;
    fit();
    if (!(m_window->windowState() & Qt::WindowMaximized))
        m_window->setWindowState(m_window->windowState() | Qt::WindowMaximized);
}

bool ScreenFollower::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_window)
        return false;
    const QEvent::Type type = event->type();
    if (m_sizing == Sizing::ByCompositor) {
        if (type == QEvent::WindowStateChange || type == QEvent::Resize)
            keepMaximized();
        return false;
    }
    if (!m_following || (type != QEvent::Move && type != QEvent::Resize &&
                         type != QEvent::WindowStateChange))
        return false;
    // The window manager tells the size of its border only once the window is up.
    if (type == QEvent::Move && m_window->windowHandle() &&
        m_window->windowHandle()->frameMargins() != m_frame)
        fit();
    if (inPlace())
        m_returnTries = 0;
    else
        m_return.start();
    return false;
}
