#include "screenfollower.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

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

void ScreenFollower::returnToPlace() {
    // Minimized is the cashier's or the desktop's own choice; and a window
    // manager that keeps the window elsewhere is not fought for ever.
    if (!m_following || (m_window->windowState() & Qt::WindowMinimized) || inPlace())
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
