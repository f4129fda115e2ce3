#include "screenfollower.h"

#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

ScreenFollower::ScreenFollower(QWidget* window)
    : QObject(window)
    , m_window(window) {
    m_window->installEventFilter(this);
}

void ScreenFollower::showOnItsScreen() {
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

bool ScreenFollower::eventFilter(QObject* watched, QEvent* event) {
    // The window manager tells the size of its border only once the window is up.
    if (watched == m_window && event->type() == QEvent::Move && m_following &&
        m_window->windowHandle() && m_window->windowHandle()->frameMargins() != m_frame)
        fit();
    return false;
}
