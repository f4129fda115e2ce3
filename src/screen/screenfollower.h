#pragma once
// Keeps a window over the whole free area of its screen.
//
// On X11 it has a fixed size, which neither the cashier nor the window
// manager can change, and follows the screen when it changes size and the
// window when it goes to another screen. Moved, un-maximized, tiled or
// shaded (rolled up into its title bar) by the window manager, it goes back
// to its place a moment after the last move.
//
// On Wayland the compositor alone knows the free area (panels excluded) and
// tells it in its configure events, which Qt follows; a size of the window's
// own would be refused. So the window asks to be maximized and nothing else,
// and asks again whenever it has been made normal. Where the compositor gives
// it the whole output (a kiosk compositor), it goes full screen: the output
// is the cashier's, and the title bar Qt would draw is dropped.

#include <QAbstractNativeEventFilter>
#include <QMargins>
#include <QMetaObject>
#include <QObject>
#include <QTimer>

class QScreen;
class QWidget;

class ScreenFollower final : public QObject, public QAbstractNativeEventFilter {
public:
    // Who sets the window's size: the program (X11, and platforms without a
    // window system), or the compositor (Wayland).
    enum class Sizing { ByProgram, ByCompositor };
    static Sizing platformSizing();

    explicit ScreenFollower(QWidget* window, Sizing sizing = platformSizing());

    // Shows the window maximized over its screen, and keeps it so from now on.
    void showOnItsScreen();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    void follow(QScreen* target);
    void fit();
    void keepMaximized();
    bool inPlace() const;
    void returnToPlace();
    // X11: whether the window manager has the window shaded, and the request
    // that unshades it.
    bool shaded() const;
    void unshade();

    QWidget* m_window;
    bool m_following = false;
    Sizing m_sizing;
    bool m_fullScreenDecided = false;
    QTimer m_remaximize;
    QTimer m_return;
    int m_returnTries = 0;
    bool m_watchingState = false;
    QMargins m_frame;
    QMetaObject::Connection m_screenWatch;
};
